#include "game/flow/GameDataController.h"

#include <algorithm>
#include <cstdio>

#include "game/state/SaveFormat.h"
#include "game/state/SaveRanges.h"
#include "platform/core/World.h"
#include "platform/kits/Kits.h"
#include "platform/storage/Storage.h"

namespace tw {

void GameDataController::StartingTools::Reflect(RecordBuilder<StartingTools>& b) {
    b.Field("AxeUnlocked", &StartingTools::AxeUnlocked);
    b.Field("HammerUnlocked", &StartingTools::HammerUnlocked);
    b.Field("PickaxeUnlocked", &StartingTools::PickaxeUnlocked);
    b.Field("ShovelUnlocked", &StartingTools::ShovelUnlocked);
}

void GameDataController::Reflect(TypeBuilder<GameDataController>& t) {
    t.Field("LoadingProgress", &GameDataController::LoadingProgress);
    t.Field("Progress", &GameDataController::Progress);
    t.Field("materials", &GameDataController::materials);
    t.Field("GameData", &GameDataController::startingTools);
    t.Method("SaveGame", &GameDataController::SaveGame);
    t.Method("RemoveAllGame", &GameDataController::RemoveAllGame);
    t.Method("GDPR_OnOpen", &GameDataController::GDPR_OnOpen);
}
TW_REGISTER_COMPONENT(GameDataController)

void GameDataController::Awake() {
    if (!Instance) {
        Instance = Ref<GameDataController>(this);
    } else {
        // A later duplicate only removes itself: loading, the kits and the scene switch
        // belong to the live controller and must not run twice.
        world().Destroy(&gameObject());
        return;
    }
    ApplyStartingTools();
    LoadGame();
    world().DontDestroyOnLoad(gameObject());
    world().targetFrameRate = 60;
    if (world().activeSceneName() == kBootScene)
        StartCoroutine(StartMain());
    StartKits();
}

void GameDataController::OnDestroy() {
    if (Instance.get() == this)
        Instance.reset();
}

void GameDataController::Start() {
    if (Instance.get() != this)
        return;
    world().System<Kits>().publisher().HideDebugPanel();
}

void GameDataController::Update() {
    if (!LoadingProgress || !Progress)
        return;
    Slider& bar = *LoadingProgress;
    bar.SetValue(bar.value() + world().deltaTime());
    // Summed float frame times fall just short of 2 (60 x 1/30 = 1.9999994), which would
    // leave the bar filling for one more frame than the two-second wait it mirrors.
    if (bar.value() >= 2.0f - 1e-4f) {
        bar.SetValue(2.0f);
        Progress = false;
    }
}

Routine GameDataController::StartMain() {
    co_await WaitForSeconds{2.0f};
    world().LoadScene(kGameScene);
}

void GameDataController::StartKits() {
    Kits& kits = world().System<Kits>();
    kits.analytics().Initialize();
    SocialKit& social = kits.social();
    if (social.IsInitialized()) {
        social.ActivateApp();
    } else {
        social.Initialize([&social] { social.ActivateApp(); });
    }
    AdMediationKit& ads = kits.ads();
    ads.SetSdkKey(kits.settings().adSdkKey);
    ads.SetUserId(kits.deviceUniqueIdentifier());
    ads.SetVerboseLogging(true);
    ads.Initialize();
}

void GameDataController::ApplyStartingTools() {
    GameData.AxeUnlocked = startingTools.AxeUnlocked;
    GameData.HammerUnlocked = startingTools.HammerUnlocked;
    GameData.PickaxeUnlocked = startingTools.PickaxeUnlocked;
    GameData.ShovelUnlocked = startingTools.ShovelUnlocked;
}

void GameDataController::FreshRecord() {
    GameData.Materials = MaterialLedger();
    for (const RawMaterial* m : materials)
        if (m)
            GameData.Materials.Set(m->type, 0);
}

Models::GameData& GameDataController::LoadGame() {
    Storage& storage = world().System<Storage>();
    SaveFile file = storage.Load(kSaveName);
    if (file.state == SaveFile::State::Read) {
        Result<Models::GameData> record = DecodeGameData(file.bytes);
        if (record)
            if (Status inRange = CheckGameDataRanges(record.value()); !inRange)
                record = Error{inRange.error()};
        if (record) {
            GameData = std::move(record).value();
            // A record from an older build may lack a material added since; every part of
            // the game reads configured materials directly, so they are added with a count
            // of 0.
            for (const RawMaterial* m : materials)
                if (m && !GameData.Materials.Contains(m->type))
                    GameData.Materials.Set(m->type, 0);
            return GameData;
        }
        storage.Reject(kSaveName, record.error());
    } else if (file.state == SaveFile::State::Rejected) {
        storage.Reject(kSaveName, file.error);
    }
    // No file, a rejected one (kept aside) or one the device would not give us (left in
    // place, and Storage will not write over it): this run plays a fresh record.
    savingBlocked_ = storage.IsKept(kSaveName);
    GameData = Models::GameData{};
    ApplyStartingTools();
    FreshRecord();
    return GameData;
}

void GameDataController::SaveGame() {
    if (savingBlocked_)
        return;
    if (Status s = world().System<Storage>().Save(kSaveName, EncodeGameData(GameData)); !s) {
        std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
        return;
    }
    ++saveCount_;
}

void GameDataController::RemoveAllGame() {
    DataFolder& folder = world().System<Storage>().folder();
    for (const std::string& name : folder.List())
        if (Status s = folder.Delete(name); !s)
            std::fprintf(stderr, "%s\n", s.error().c_str());
}

bool GameDataController::CheckGuidanceAndMarkCompleted(const std::string& id) {
    if (GameData.completedGuidances) {
        if (GameData.completedGuidances->Contains(id))
            return true;
        GameData.completedGuidances->Add(id);
    } else {
        GameData.completedGuidances.emplace();
        GameData.completedGuidances->Add(id);
    }
    SaveGame();
    return false;
}

bool GameDataController::IsGuidanceCompleted(const std::string& id) const {
    return GameData.completedGuidances && GameData.completedGuidances->Contains(id);
}

void GameDataController::GDPR_OnOpen() {
    GameData.IsGDPRCountry = true;
    SaveGame();
}

}  // namespace tw
