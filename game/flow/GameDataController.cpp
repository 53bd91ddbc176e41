#include "game/flow/GameDataController.h"

#include <algorithm>
#include <cstdio>

#include "game/state/SaveFormat.h"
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
    DataFolder& folder = world().System<Storage>().folder();
    if (!folder.Exists(kSaveName)) {
        FreshRecord();
        return GameData;
    }
    auto bytes = folder.Read(kSaveName);
    Result<Models::GameData> record =
        bytes ? DecodeGameData(bytes.value()) : Result<Models::GameData>(Error{bytes.error()});
    if (record) {
        GameData = std::move(record).value();
        // A record from an older build may lack a material added since; every part of the
        // game reads configured materials directly, so they are added with a count of 0.
        for (const RawMaterial* m : materials)
            if (m && !GameData.Materials.Contains(m->type))
                GameData.Materials.Set(m->type, 0);
        return GameData;
    }
    std::fprintf(stderr, "%s: %s\n", folder.Root().string().c_str(), record.error().c_str());
    auto aside = folder.MoveAside(kSaveName);
    if (aside) {
        std::fprintf(stderr, "the unreadable game record was kept as %s; starting a fresh one\n",
                     aside.value().string().c_str());
    } else {
        std::fprintf(stderr, "%s; the game will not save over it\n", aside.error().c_str());
        savingBlocked_ = true;
    }
    GameData = Models::GameData{};
    ApplyStartingTools();
    FreshRecord();
    return GameData;
}

void GameDataController::SaveGame() {
    if (savingBlocked_)
        return;
    const std::vector<uint8_t> bytes = EncodeGameData(GameData);
    if (Status s = world().System<Storage>().Save(kSaveName, bytes); !s) {
        std::fprintf(stderr, "%s\n", s.error().c_str());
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
