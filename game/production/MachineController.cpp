/*
 * Runs a converter machine: a drop takes units of one material from the ledger and yields units of
 * another, either credited at once or queued and made as items on a pile. A timed production waits
 * in inProgressProducts, is made by Update through Spawn3DProduct, counts in inFlight_ while its
 * item travels from a spawn point, and is credited when the item is on the pile. The two counters
 * together are the pending productions that SaveQueue keeps on disk. ShowProduceArea opens the
 * machine once and must read the stored queue before anything writes it.
 */
#include "game/production/MachineController.h"

#include <algorithm>
#include <cstdio>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/CarriedStack.h"
#include "game/production/CorpseBoats.h"
#include "game/production/MachineFile.h"
#include "game/world/UnlockableController.h"
#include "platform/core/World.h"
#include "platform/scene/Assets.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

namespace {
// Drops closer together than this show no icons and play no feedback, seconds.
constexpr float kShownDropSpacing = 0.13f;
constexpr float kFlowIconSeconds = 0.8f;
constexpr const char* kQueueSuffix = ".MachineQueue.save";
constexpr int32_t kMostPileItemsShown = 100;

// Null without a GameDataController, so callers test it: StartProduction refuses the drop, and
// Credit does nothing.
Models::GameData* Ledger() {
    return GameDataController::Instance ? &GameDataController::Instance->GameData : nullptr;
}

void RefreshHud(const RawMaterial* material, bool init) {
    if (LevelController::instance && LevelController::instance->UIController)
        LevelController::instance->UIController->SetUI(material, init);
    else if (GameDataController::Instance)
        GameDataController::Instance->SaveGame();  // no HUD in this scene: still saved
}
}  // namespace

// Each string is the name its field is registered under, so the odd spellings have to match
// whatever refers to them. Run-time state such as boatCount and inProgressProducts is left out.
void MachineController::Reflect(TypeBuilder<MachineController>& t) {
    t.Field("source", &MachineController::source);
    t.Field("product", &MachineController::product);
    t.Field("sourceCount", &MachineController::sourceCount);
    t.Field("productCount", &MachineController::productCount);
    t.Field("productionDurationPerItem", &MachineController::productionDurationPerItem);
    t.Field("maxSize", &MachineController::maxSize);
    t.Field("produceStartHeigt", &MachineController::produceStartHeigt);
    t.Field("defaultProductionCount", &MachineController::defaultProductionCount);
    t.Field("sourceImage", &MachineController::sourceImage);
    t.Field("productImage", &MachineController::productImage);
    t.Field("sourceCountText", &MachineController::sourceCountText);
    t.Field("productCountText", &MachineController::productCountText);
    t.Field("spawnPoint", &MachineController::spawnPoint);
    t.Field("produceController", &MachineController::produceController);
    t.Field("swapFeedbacks", &MachineController::swapFeedbacks);
    t.Field("materialFlowUi", &MachineController::materialFlowUi);
    t.Field("swapEase", &MachineController::swapEase);
    t.Field("canGenerateBoat", &MachineController::canGenerateBoat);
    t.Field("maxCorspeCount", &MachineController::maxCorspeCount);
    t.Field("boatSpawnPoint", &MachineController::boatSpawnPoint);
    t.Field("boatInstance", &MachineController::boatInstance);
    t.Field("corpseStackArea", &MachineController::corpseStackArea);
    t.Field("boatSpawnTimeStep", &MachineController::boatSpawnTimeStep);
    t.Method("SetCorpseArea", &MachineController::SetCorpseArea);
}
TW_REGISTER_COMPONENT(MachineController)

void MachineController::CheckLevelData() const {
    const std::string path = gameObject().Path();
    // Problems are only reported here and the machine carries on; the refusals themselves are made
    // in CanMakeItems, StartProduction and ShowProduceArea.
    auto report = [&](const char* field, const std::string& what) {
        std::fprintf(stderr, "MachineController on '%s': %s: %s\n", path.c_str(), field,
                     what.c_str());
    };
    if (!source)
        report("source", "no material; the machine takes nothing");
    if (!product)
        report("product", "no material; the machine makes nothing");
    if (sourceCount < 1)
        report("sourceCount", std::to_string(sourceCount) + " is below 1");
    if (productCount < 1)
        report("productCount", std::to_string(productCount) + " is below 1");
    if (productionDurationPerItem > 0 && !produceController)
        report("produceController",
               "a timed machine needs a pile for its items; drops are refused");
    if (productionDurationPerItem > 0 && product && !product->spawnPrefab)
        report("product", "the material has no item template; drops are refused");
    if (canGenerateBoat && (!boatInstance || !boatSpawnPoint || !corpseStackArea))
        report("canGenerateBoat", "needs boatInstance, boatSpawnPoint and corpseStackArea");
}

bool MachineController::CanMakeItems() const {
    return productionDurationPerItem <= 0 || (produceController && product && product->spawnPrefab);
}

void MachineController::Awake() {
    CheckLevelData();
    unlockableController =
        Ref<UnlockableController>(gameObject().GetComponent<UnlockableController>());
    if (sourceImage && source)
        sourceImage->sprite = source->icon;
    if (productImage && product)
        productImage->sprite = product->icon;
    if (sourceCountText)
        sourceCountText->text = std::to_string(sourceCount);
    if (productCountText)
        productCountText->text = std::to_string(productCount);
    if (!produceController)
        return;
    // The pile stays disabled until the machine opens. This has to come before the ShowProduceArea
    // call below, which enables it again, or an unlocked machine would end up with a disabled
    // pile.
    produceController->SetEnabled(false);
    if (!unlockableController ||
        unlockableController->status == UnlockableController::Status::Unlocked) {
        // A machine placed without an unlockable stands open from the start.
        ShowProduceArea();
        return;
    }
    // The listener holds a Ref instead of a bare pointer, so an unlock that arrives after the
    // machine is gone finds null and does nothing.
    Ref<MachineController> self(this);
    unlockHandle_ = unlockableController->OnUnlock.AddListener([self] {
        if (MachineController* m = self.get())
            m->ShowProduceArea();
    });
    // Tells OnDestroy that unlockHandle_ came from a real registration; machines that returned
    // earlier in Awake have no listener to remove.
    unlockListened_ = true;
}

void MachineController::Start() {
    // The tile registry may resolve the unlockable after this machine's creation; a machine
    // restored as unlocked then opens here.
    if (!opened_ && produceController && unlockableController &&
        unlockableController->status == UnlockableController::Status::Unlocked)
        ShowProduceArea();
}

// Awake runs the level-data check but does not clear canGenerateBoat, so the service starts even
// with missing boat fields; its loop then tests them before each launch.
void MachineController::OnEnable() {
    if (canGenerateBoat)
        StartCoroutine(GenerateBoat());
}

void MachineController::OnDestroy() {
    if (unlockListened_ && unlockableController)
        unlockableController->OnUnlock.RemoveListener(unlockHandle_);
}

// The name decides which stored queue the machine finds. After a change of the key, or of the
// object's name where that is used, the old pending count is no longer read and the default items
// can be given again.
std::string MachineController::QueueFileName() const {
    const std::string key = unlockableController && !unlockableController->GetKey().empty()
                                ? unlockableController->GetKey()
                                : gameObject().name;
    return MachineFileName(key, kQueueSuffix);
}

int32_t MachineController::LoadQueue(bool& existed) {
    // An instant machine never queues, and a pile with a limit never has more paid for than
    // the room the drops left on it.
    auto check = [this](const MachineFile& f) -> Status {
        const int32_t pending = f.Get("pending");
        if (productionDurationPerItem <= 0 && pending > 0)
            return Error{"field \"pending\": " + std::to_string(pending) +
                         " for a machine that makes its products at once"};
        // StartProduction accepts a drop while the pile's total is still at maxSize, hence the
        // extra one: with maxSize 5, a stored count of 6 is accepted and 7 is refused.
        if (maxSize >= 0 && pending > maxSize + 1)
            return Error{"field \"pending\": " + std::to_string(pending) +
                         " is beyond the pile's room of " + std::to_string(maxSize + 1)};
        return Status::Ok();
    };
    auto file = LoadMachineFile(world(), QueueFileName(), {"pending"}, check, &existed);
    // False after a missing or refused file, which makes the next SaveQueue write even when the
    // count has not changed.
    queueKept_ = file.has_value();
    return file ? file->Get("pending") : 0;
}

void MachineController::SaveQueue() {
    const int32_t pending = pendingProductions();
    // Skips the write when the file already holds this count. Before the opening nothing is
    // written either, because the stored count has not been read yet and would be overwritten.
    if ((pending == savedPending_ && queueKept_) || !opened_)
        return;
    queueKept_ = true;
    savedPending_ = pending;
    MachineFile file;
    file.values["version"] = 1;
    file.values["pending"] = pending;
    SaveMachineFile(world(), QueueFileName(), file);
}

// Reached from Awake, from the unlock event and from Start, in whichever order they come; opened_
// lets only the first one through, so the queue is loaded and the pile filled once.
void MachineController::ShowProduceArea() {
    if (opened_ || !produceController || !product)
        return;
    opened_ = true;
    // The default items are a gift of the machine's first opening, which writes the queue
    // file: a file under its name, even one that cannot be used, means they were given.
    bool opensAgain = false;
    // Has to run before SaveQueue below creates the file, otherwise opensAgain would be true on
    // the first opening too and the default items would never be given.
    const int32_t pendingBefore = LoadQueue(opensAgain);
    if (Models::GameData* ledger = Ledger()) {
        int32_t a = ledger->GetMaterialCount(product->type);
        // With defaultProductionCount 3 and a ledger count of 1, the first opening raises the
        // count to 3; a count of 5 is left alone, as is any count on a later opening.
        if (a < defaultProductionCount && !opensAgain) {
            a = defaultProductionCount;
            // Only when it changes: setting the same count still counts as a change of the
            // ledger, and would rewrite the game record at every start.
            ledger->SetMaterial(product->type, a);
            GameDataController::Instance->SaveGame();
        }
        // The ledger keeps every unit, the ones on the worker's back too, which stand there
        // and not on the pile; the pile shows no more than a column can sensibly hold, so a
        // large (or damaged) count cannot spawn without bound.
        const int32_t piled = a - world().System<CarriedStack>().Count(product->type);
        // With 5 units in the ledger and 2 carried, 3 items appear; with 150 and none carried, 100
        // appear while the ledger keeps 150. A negative difference spawns nothing.
        for (int32_t i = 0; i < std::min(piled, kMostPileItemsShown); ++i)
            Spawn3DProduct(true);
    }
    // Productions the worker paid for in an earlier run and never saw land. A missing or
    // refused file is written again at once, so the next start knows the gift was given.
    savedPending_ = pendingBefore;
    // Added rather than assigned, because StartProduction does not ask whether the machine is
    // open: drops queued before the opening are kept and saved along with the restored ones.
    inProgressProducts += savedPending_;
    SaveQueue();
    // An active machine enables its pile after a one-second wait; an inactive one does so at once,
    // without depending on a coroutine.
    if (gameObject().activeInHierarchy())
        StartCoroutine(ActivateLater());
    else
        ActivateProduceController();
}

Routine MachineController::ActivateLater() {
    co_await WaitForSeconds{1.0f};
    ActivateProduceController();
}

void MachineController::ActivateProduceController() {
    if (produceController)
        produceController->SetEnabled(true);
}

void MachineController::StartProduction(Vec3 playerPos) {
    Models::GameData* ledger = Ledger();
    if (!ledger || !source || !product || !CanMakeItems())
        return;
    // Items sliding and jumping toward the pile count as on it: otherwise a machine with a
    // spawn point would let the pile grow past maxSize + 1 by the items in flight.
    bool room = true;
    // With maxSize 10, a total of 10 still admits one more drop, which brings the pile to 11, and
    // a total of 11 refuses. Queued productions count too, since each one will become an item.
    if (produceController && maxSize >= 0)
        room = produceController->productCount() + inProgressProducts + inFlight_ <= maxSize;
    if (ledger->GetMaterialCount(source->type) < sourceCount || !room)
        return;
    // Payment follows both refusals above, so a drop that is turned away costs nothing.
    ledger->AddMaterial(source->type, -sourceCount);
    RefreshHud(source, true);

    const double now = world().time();
    // The spacing limits only icons and feedback. A drop 0.1 s after the last shown one skips this
    // block, yet it is paid for and then queued or credited by the code at the end.
    if (now > feedbackLastPlayTime + kShownDropSpacing) {
        feedbackLastPlayTime = static_cast<float>(now);
        if (swapFeedbacks)
            swapFeedbacks->PlayFeedbacks();
        sourceFeedbacks += 1;
        if (sourceImage)
            StartCoroutine(CreateFlowIcon(source->icon,
                                          sourceImage->gameObject().position() - kUp * 2.0f,
                                          playerPos, sourceCount));
        if (productionDurationPerItem > 0) {
            // Only queued here: a timed machine credits the product when its item is on the pile.
            // Saving at once keeps the paid production if the game closes before then.
            inProgressProducts += 1;
            SaveQueue();
            return;
        }
        // Spaces out the product icons: with sourceCount 4 and productCount 2, one burst flies on
        // every second shown drop. The zero test protects the division.
        if (productCount != 0 && sourceFeedbacks == sourceCount / productCount) {
            if (productImage)
                StartCoroutine(CreateFlowIcon(product->icon, playerPos,
                                              productImage->gameObject().position() - kUp * 2.0f,
                                              productCount));
            sourceFeedbacks = 0;
        }
        ledger->AddMaterial(product->type, productCount);
        RefreshHud(product, false);
        return;
    }
    if (productionDurationPerItem > 0) {
        inProgressProducts += 1;
        SaveQueue();
        return;
    }
    ledger->AddMaterial(product->type, productCount);
    RefreshHud(product, true);
}

void MachineController::Update() {
    if (inProgressProducts <= 0)
        return;
    // The countdown runs only while something is queued. It starts at 0, so the first production
    // is made on the next frame; with a duration of 4, the one after it follows 4 s later. After
    // the last item the timer stays at 4 until a new drop arrives.
    productionTimer -= world().deltaTime();
    if (productionTimer > 0)
        return;
    productionTimer = static_cast<float>(productionDurationPerItem);
    // Taken off the queue before the spawn, because Spawn3DProduct saves the pending count and
    // must not find this production counted twice.
    inProgressProducts -= 1;
    Spawn3DProduct(false);
}

Vec3 MachineController::PileTop() const {
    const float top = produceController ? produceController->GetProductsTopPoint() : 0.0f;
    const Vec3 base = produceController ? produceController->gameObject().position() : Vec3(0);
    return base + kUp * (produceStartHeigt + top + (product ? product->height : 0.0f));
}

void MachineController::Credit(bool punch) {
    if (Models::GameData* ledger = Ledger()) {
        ledger->AddMaterial(product->type, productCount);
        RefreshHud(product, !punch);
    }
}

void MachineController::SaveUnlockable() {
    if (unlockableController)
        unlockableController->SaveGame();
}

// The credit comes before SaveQueue, so the file goes on listing the production until the ledger
// has received it. The item joins the pile first, so the next PileTop already includes its height.
void MachineController::Land(MaterialController& item) {
    if (produceController)
        produceController->AddMaterial(&item);
    inFlight_ = std::max(0, inFlight_ - 1);
    Credit(true);
    SaveUnlockable();
    SaveQueue();
}

void MachineController::Spawn3DProduct(bool initial) {
    if (!product || !product->spawnPrefab || !produceController)
        return;
    GameObject& pile = produceController->gameObject();
    if (spawnPoint && !initial) {
        GameObject& item = world().Instantiate(*product->spawnPrefab);
        item.SetPosition(spawnPoint->position());
        // Update has just lowered inProgressProducts by one, so this restores the pending total,
        // and SaveQueue below normally finds nothing to write.
        inFlight_ += 1;
        const float d = static_cast<float>(productionDurationPerItem);
        Ref<MachineController> self(this);
        Ref<GameObject> obj(&item);
        Ref<GameObject> pileRef(&pile);
        // Slide and jump together last one production time: with a duration of 4, 3 s of sliding
        // and 1 s of jumping. The callbacks hold Refs because machine, item or pile may be
        // destroyed meanwhile.
        tween::Move(item, spawnPoint->position() - kForward * 3.0f, 0.75f * d)
            .SetEase(Ease::Linear)
            .OnComplete([self, obj, pileRef, d] {
                MachineController* m = self.get();
                GameObject* o = obj.get();
                if (!m || !o || !pileRef)
                    return;
                o->SetParent(pileRef.get(), true);
                tween::LocalRotate(*o, m->product->spawnLocalRotation, 0.6f);
                // The target is worked out when the jump begins, so items that landed during the
                // slide are included in the height.
                tween::Jump(*o, m->PileTop(), 5, 1, 0.25f * d).OnComplete([self, obj] {
                    MachineController* m2 = self.get();
                    GameObject* o2 = obj.get();
                    if (!m2 || !o2)
                        return;
                    if (auto* mc = o2->GetComponent<MaterialController>())
                        m2->Land(*mc);
                });
            });
        SaveQueue();
        return;
    }
    const Vec3 top = PileTop();
    GameObject& item = world().Instantiate(*product->spawnPrefab, top, Identity(), &pile);
    item.SetLocalEulerAngles(product->spawnLocalRotation);
    if (auto* mc = item.GetComponent<MaterialController>())
        produceController->AddMaterial(mc);
    // Initial items stand for units the ledger already counts, so crediting them would double
    // those units. Made items are credited here, since without a spawn point they appear directly
    // on the pile.
    if (!initial) {
        Credit(true);
        SaveUnlockable();
        SaveQueue();
        return;
    }
    SaveUnlockable();
}

// The destination comes before the origin in the parameters; swapping them at a call makes the
// icons fly backwards.
Routine MachineController::CreateFlowIcon(const Sprite* sprite, Vec3 toPoint, Vec3 fromPoint,
                                          int32_t count) {
    if (!materialFlowUi || count <= 0)
        co_return;
    // The whole burst starts within 0.13 s however many icons it has: 4 icons leave 0.0325 s
    // apart. The check above keeps count from being zero here.
    const float step = kShownDropSpacing / static_cast<float>(count);
    for (int32_t i = 0; i < count; ++i) {
        GameObject& icon = world().Instantiate(*materialFlowUi);
        icon.SetPosition(fromPoint);
        GameObject* inner = icon.childCount() > 0 && icon.GetChild(0).childCount() > 0
                                ? &icon.GetChild(0).GetChild(0)
                                : nullptr;
        if (inner)
            if (Image* image = inner->GetComponent<Image>())
                image->sprite = sprite;
        icon.SetLocalScale(Vec3(0.5f));
        icon.SetActive(true);
        tween::Move(icon, toPoint, kFlowIconSeconds)
            .SetEase(swapEase)
            .SetUpdate(TweenUpdate::Physics);
        tween::PunchScale(icon, Vec3(1), kFlowIconSeconds, 1, 1)
            .SetEase(swapEase)
            .SetUpdate(TweenUpdate::Physics);
        // Just longer than kFlowIconSeconds, so the tweens can finish first; the two values have
        // to change together.
        world().Destroy(&icon, 0.801f);
        if (inner)
            tween::Rotate(*inner, EulerAngles(icon.rotation() * Euler(60, 0, 0)), kFlowIconSeconds);
        co_await WaitForSeconds{step};
    }
}

void MachineController::SetCorpseArea() {
    boats::LayOutPile(corpseStackArea.get());
}

// The shared sequence keeps a reference to this machine and starts each corpse's arrival through
// its GetCorpse member, so it must not outlive the machine.
Routine MachineController::GenerateBoat() {
    return boats::GenerateBoat(*this);
}

Routine MachineController::GetCorpse(Ref<GameObject> boat) {
    return boats::GetCorpse(*this, std::move(boat));
}

}  // namespace tw
