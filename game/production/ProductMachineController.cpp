/*
 * Moves material units from the ledger into the machine's stock, orders the products that stock
 * covers, makes them in a looping coroutine and credits them when they are picked up. The
 * coroutines share `productCount`, the recipe lines' `tempCapacity` and the two item lists;
 * `interaction` and `producing` hold back a second drop, `picking_` a second pick-up. Units stay
 * in stock until their product is finished, and the ledger and the stock file are saved side by
 * side when units or items change place. Activation restores the saved state first, because the
 * default objects and the corpse pile are built from it.
 */
#include "game/production/ProductMachineController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/production/CorpseBoats.h"
#include "game/production/MachineFile.h"
#include "game/world/UnlockableController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Assets.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

namespace {
// Has to be at least as large as any real stock / need quotient, so that the first recipe line
// that needs something replaces it in UiToBuilding. If it is still there after the last line, no
// line needed anything and nothing is ordered.
constexpr int32_t kNoneWorkedOut = 10000;
constexpr float kColumnStep = 1.5f;
constexpr const char* kStockSuffix = ".MachineStock.save";

// Null while no GameDataController exists. Callers ask again after a wait instead of keeping the
// pointer, and skip the credit or debit when it is null.
Models::GameData* Ledger() {
    return GameDataController::Instance ? &GameDataController::Instance->GameData : nullptr;
}

bool IsWorker(const Collider& other) {
    return other.gameObject().layer == NameToLayer("Player");
}

// The enabled state of the box collider is the whole "ready to pick" mark. An item without a box
// is left as it is, and Pickable then reports it as not ready.
void SetPickable(GameObject& item, bool on) {
    if (auto* box = item.GetComponent<BoxCollider>())
        box->SetEnabled(on);
}

bool Pickable(const GameObject& item) {
    const auto* box = item.GetComponent<BoxCollider>();
    return box && box->enabled();
}
}  // namespace

void ProductMachineController::NeedMaterials::Reflect(RecordBuilder<NeedMaterials>& b) {
    b.Field("type", &NeedMaterials::type);
    b.Field("needCount", &NeedMaterials::needCount);
    b.Field("maxMaterialCapacity", &NeedMaterials::maxMaterialCapacity);
    b.Field("materialText", &NeedMaterials::materialText);
    b.Field("materialFill", &NeedMaterials::materialFill);
    b.Field("tempCapacity", &NeedMaterials::tempCapacity);
    b.Field("getIconScreen", &NeedMaterials::getIconScreen);
}

// The strings are the names that level data and scene events bind to, so renaming a member is
// harmless but renaming a string breaks the link. "GetProducts" is bound to StartGetProducts, so a
// scene event goes through the guard against a second pick-up and not straight to the coroutine.
void ProductMachineController::Reflect(TypeBuilder<ProductMachineController>& t) {
    t.Field("productTime", &ProductMachineController::productTime);
    t.Field("getMaterial", &ProductMachineController::getMaterial);
    t.Field("maxProductCapacity", &ProductMachineController::maxProductCapacity);
    t.Field("pickArea", &ProductMachineController::pickArea);
    t.Field("spawnPoint1", &ProductMachineController::spawnPoint1);
    t.Field("spawnPoint2", &ProductMachineController::spawnPoint2);
    t.Field("defaultProductInstance", &ProductMachineController::defaultProductInstance);
    t.Field("defaultInstanceCount", &ProductMachineController::defaultInstanceCount);
    t.Field("productText", &ProductMachineController::productText);
    t.Field("productFill", &ProductMachineController::productFill);
    t.Field("ProgressUI", &ProductMachineController::ProgressUI);
    t.Field("needMaterials", &ProductMachineController::needMaterials);
    t.Field("playerIn", &ProductMachineController::playerIn);
    t.Field("handToStack", &ProductMachineController::handToStack);
    t.Field("canGenerateBoat", &ProductMachineController::canGenerateBoat);
    t.Field("boatSpawnPoint", &ProductMachineController::boatSpawnPoint);
    t.Field("boatInstance", &ProductMachineController::boatInstance);
    t.Field("corpseStackArea", &ProductMachineController::corpseStackArea);
    t.Field("boatSpawnTimeStep", &ProductMachineController::boatSpawnTimeStep);
    t.Field("OnDrop", &ProductMachineController::OnDrop);
    t.Field("OnPick", &ProductMachineController::OnPick);
    t.Method("CheckMaterials", &ProductMachineController::CheckMaterials);
    t.Method("GetProducts", &ProductMachineController::StartGetProducts);
    t.Method("SetDefaultObjects", &ProductMachineController::SetDefaultObjects);
    t.Method("SetCorpseArea", &ProductMachineController::SetCorpseArea);
}
TW_REGISTER_COMPONENT(ProductMachineController)

// --- Activation ---------------------------------------------------------------------------

void ProductMachineController::CheckLevelData() const {
    // Reports problems and changes nothing: the machine still runs, and the code that uses a field
    // repeats the null test itself.
    const std::string path = gameObject().Path();
    auto report = [&](const std::string& field, const std::string& what) {
        std::fprintf(stderr, "ProductMachineController on '%s': %s: %s\n", path.c_str(),
                     field.c_str(), what.c_str());
    };
    if (!getMaterial || !getMaterial->spawnPrefab)
        report("getMaterial", "no material with an item template; nothing is made");
    if (!pickArea || !spawnPoint1)
        report(!pickArea ? "pickArea" : "spawnPoint1", "not set; nothing is made");
    // Set when at least one line with a material uses corpses. Boats without such a line are
    // reported below, since CorpseCapacity would be 0.
    bool corpseLine = false;
    for (size_t i = 0; i < needMaterials.size(); ++i) {
        const NeedMaterials& e = needMaterials[i];
        const std::string field =
            std::string("needMaterials[").append(std::to_string(i)).append("]");
        if (!e.type)
            report(std::string(field).append(".type"), "no material; the line is skipped");
        if (e.needCount < 1)
            report(std::string(field).append(".needCount"),
                   std::to_string(e.needCount).append(" is below 1"));
        if (e.maxMaterialCapacity < 1)
            report(std::string(field).append(".maxMaterialCapacity"),
                   std::to_string(e.maxMaterialCapacity).append(" is below 1; nothing is stocked"));
        corpseLine |= e.type && e.type->type == MaterialType::Corpse;
    }
    if (canGenerateBoat && (!boatInstance || !boatSpawnPoint || !corpseStackArea))
        report("canGenerateBoat", "needs boatInstance, boatSpawnPoint and corpseStackArea");
    if (canGenerateBoat && !corpseLine)
        report("canGenerateBoat", "the recipe has no Corpse line, so no boat is ever sent");
}

void ProductMachineController::Awake() {
    CheckLevelData();
}

// Order matters here. RestoreStock sets `defaultsGiven_`, which SetDefaultObjects tests, and
// `pileToRebuild_`, which TopUpCorpsePile uses up; the labels come after both so that they show
// the restored stock.
void ProductMachineController::OnEnable() {
    RestoreStock();
    SetDefaultObjects();
    TopUpCorpsePile();
    SetMachineUI(false);
    if (ProgressUI)
        ProgressUI->SetActive(false);
    // Dropping the open order loses no material, because the stock of an unfinished product has
    // not been spent yet. The next drop works out a new order from it.
    productCount = 0;
    producing = false;
    // A drop or pick-up cut short by the last deactivation would otherwise hold the machine
    // shut for good.
    interaction = false;
    picking_ = false;
    feedbackPlaying = false;
    if (productFill)
        productFill->SetFillAmount(0);
    StartCoroutine(StartProduction());
    if (canGenerateBoat)
        StartCoroutine(GenerateBoat());
}

void ProductMachineController::Start() {
    // Null until this has run, and also when there is no player; the drop and pick-up code then
    // falls back on the machine's or the item's own position.
    player = PlayerController::instance;
}

void ProductMachineController::Update() {
    // The fraction is cut off, not rounded: a fill of 0.507 shows as "%50".
    if (productText && productFill)
        productText->text = std::string(1, '%').append(
            std::to_string(static_cast<int>(productFill->fillAmount * 100.0f)));
}

// The machine's own unlock key comes first, then the key of an unlockable above it, then the plain
// object name. Under a parent the object name is added, so two machines below one unlockable get
// separate files: key "Dock" and object "Mill" give "Dock.Mill". Changing the key or the name
// makes the machine look for a different file, and its old stock is no longer found.
std::string ProductMachineController::StockFileName() const {
    std::string key = gameObject().name;
    if (auto* own = gameObject().GetComponent<UnlockableController>();
        own && !own->GetKey().empty())
        key = own->GetKey();
    else if (auto* above = gameObject().GetComponentInParent<UnlockableController>();
             above && !above->GetKey().empty())
        key = above->GetKey() + "." + gameObject().name;
    return MachineFileName(key, kStockSuffix);
}

// Runs once in the life of the component. A later activation keeps the stock and the items already
// in memory, which reading the file again would overwrite or double.
void ProductMachineController::RestoreStock() {
    if (restored_)
        return;
    restored_ = true;
    // Stock is kept as pairs of material type and units: no more pairs than recipe lines,
    // and no line holding more than its limit.
    auto check = [this](const MachineFile& f) -> Status {
        // Two numbers per recipe line: a recipe of 3 lines accepts at most 6.
        if (f.stock.size() > 2 * needMaterials.size())
            return Error{"field \"stock\": " + std::to_string(f.stock.size()) +
                         " numbers for a recipe of " + std::to_string(needMaterials.size()) +
                         " lines"};
        // A pair whose material is not in the recipe passes this check and is ignored when the
        // stock is restored.
        for (size_t i = 0; i + 1 < f.stock.size(); i += 2)
            for (const NeedMaterials& e : needMaterials)
                if (e.type && static_cast<int32_t>(e.type->type) == f.stock[i] &&
                    f.stock[i + 1] > std::max(0, e.maxMaterialCapacity))
                    return Error{"field \"stock\": " + std::to_string(f.stock[i + 1]) +
                                 " units of " + std::string(MaterialTypeName(e.type->type)) +
                                 " beyond the limit of " + std::to_string(e.maxMaterialCapacity)};
        return Status::Ok();
    };
    bool existed = false;
    auto file =
        LoadMachineFile(world(), StockFileName(), {"waiting", "defaultsGiven"}, check, &existed);
    // SetDefaultObjects writes this file in the frame it gives the default corpses, and
    // nothing writes it before: a file under its name, even one that cannot be used, means
    // they were given.
    defaultsGiven_ = existed;
    if (!file) {
        // A refused file is in rejected/ now; one in its place keeps that known next time.
        if (existed)
            SaveStock();
        return;
    }
    pileToRebuild_ = file->Get("corpses");
    // Stored as pairs of material type and units, so a reordered recipe keeps its stock.
    for (size_t i = 0; i + 1 < file->stock.size(); i += 2)
        for (NeedMaterials& e : needMaterials)
            if (e.type && static_cast<int32_t>(e.type->type) == file->stock[i]) {
                // Replaces the scene's starting value instead of adding to it. A material that the
                // file does not mention keeps the scene value.
                e.tempCapacity = file->stock[i + 1];
                break;
            }
    if (!getMaterial || !getMaterial->spawnPrefab || !pickArea)
        return;
    // The column never holds more than one above its limit (a double production started at
    // the limit); a larger count is a damaged file and must not spawn without bound.
    int32_t waiting = file->Get("waiting");
    // With a limit of 5, a run that starts at 4 waiting items may make two and end at 6, which is
    // this maximum.
    const int32_t most = std::max(0, maxProductCapacity) + 1;
    if (waiting > most) {
        std::fprintf(stderr, "%s: field \"waiting\": %d is above the column's %d; %d restored\n",
                     StockFileName().c_str(), waiting, most, most);
        waiting = most;
    }
    // These items go in first, from slot 0 upwards, so default products placed afterwards stand on
    // top of them. Their stock was spent before they were saved, so they are ready at once and are
    // entered in both lists.
    for (int32_t i = 0; i < waiting; ++i) {
        GameObject& item = SpawnInPickArea(ColumnSlot(spawnedObjects.size()));
        SetPickable(item, true);
        spawnedObjects.emplace_back(&item);
        madeWaiting_.emplace_back(&item);
    }
}

// Writes the state as it is at this moment, so call it only after the lists, the stock and
// `defaultsGiven_` have their new values. When units or items move between ledger and machine,
// save the game in the same frame too.
void ProductMachineController::SaveStock() {
    MachineFile file;
    file.values["version"] = 1;
    file.values["defaultsGiven"] = defaultsGiven_ ? 1 : 0;
    // `madeWaiting_` is counted rather than `spawnedObjects`, because the latter also holds
    // default products. Those are placed again at every activation and would pile up from run to
    // run if they were saved.
    std::erase_if(madeWaiting_, [](const Ref<GameObject>& r) { return !r; });
    file.values["waiting"] = static_cast<int32_t>(madeWaiting_.size());
    file.values["corpses"] =
        corpseStackArea ? static_cast<int32_t>(corpseStackArea->childCount()) : 0;
    for (const NeedMaterials& e : needMaterials)
        if (e.type) {
            file.stock.push_back(static_cast<int32_t>(e.type->type));
            file.stock.push_back(std::max(0, e.tempCapacity));
        }
    SaveMachineFile(world(), StockFileName(), file);
}

// Slot 0 is the pick area's own position and each slot is 1.5 units higher, so slot 3 is 4.5 units
// up. `pickArea` must be set.
Vec3 ProductMachineController::ColumnSlot(size_t i) const {
    return pickArea->position() + kUp * (kColumnStep * static_cast<float>(i));
}

// The caller must have checked `getMaterial`, its `spawnPrefab` and `pickArea`. The item becomes a
// child of the pick area, which is where GetProducts searches. Whether it is ready is left to the
// caller, who should call SetPickable straight after.
GameObject& ProductMachineController::SpawnInPickArea(Vec3 position) {
    const Template& t = *getMaterial->spawnPrefab;
    GameObject& item = world().Instantiate(t, pickArea.get());
    item.SetPosition(position);
    // Readiness is the item's box collider; an item template made for carrying has none.
    if (!item.GetComponent<BoxCollider>()) {
        auto& box = item.AddComponent<BoxCollider>();
        box.SetIsTrigger(true);
    }
    return item;
}

// The template has to be built to see which material it carries, so the answer is kept. The known
// flag is set before the build, so a failed build counts as "not a corpse" and is not tried again.
bool ProductMachineController::DefaultIsCorpse() {
    if (!defaultKnown_ && defaultProductInstance) {
        defaultKnown_ = true;
        if (auto built = defaultProductInstance->Build(world()); built.ok())
            if (auto* mc = built.value()->GetComponent<MaterialController>(); mc && mc->material)
                defaultIsCorpse_ = mc->material->type == MaterialType::Corpse;
    }
    return defaultIsCorpse_;
}

// A corpse template fills the corpse pile and credits the ledger, once per save. Any other
// template puts products in the column at each call, without a ledger credit, since they are
// credited when picked up.
void ProductMachineController::SetDefaultObjects() {
    if (!defaultProductInstance || defaultInstanceCount <= 0)
        return;
    if (DefaultIsCorpse()) {
        // Default corpses are a gift of the first start; later starts rebuild the pile from
        // the ledger instead of crediting them again.
        if (defaultsGiven_ || !corpseStackArea)
            return;
        for (int32_t i = 0; i < defaultInstanceCount; ++i) {
            GameObject& c = world().Instantiate(*defaultProductInstance, corpseStackArea.get());
            // The new corpse is already a child when its height is worked out, hence the - 1: the
            // first lies at height 0, the second at 1.
            c.SetPosition(corpseStackArea->position() +
                          kUp * static_cast<float>(corpseStackArea->childCount() - 1));
            if (Models::GameData* ledger = Ledger())
                ledger->AddMaterial(MaterialType::Corpse, 1);
        }
        // Must be set before SaveStock, which writes it to the file.
        defaultsGiven_ = true;
        if (GameDataController::Instance)
            GameDataController::Instance->SaveGame();
        SaveStock();
        return;
    }
    if (!pickArea)
        return;
    for (int32_t i = 0; i < defaultInstanceCount; ++i) {
        // Counted again on each pass, so each default goes above what already stands in the pick
        // area, restored items included.
        const size_t c = pickArea->GetComponentsInChildren<MaterialController>().size();
        GameObject& item = world().Instantiate(*defaultProductInstance, pickArea.get());
        item.SetPosition(ColumnSlot(c));
        StartCoroutine(PickActivation(Ref<GameObject>(&item), true));
        spawnedObjects.emplace_back(&item);
    }
}

// Rebuilds only what is seen of the corpses. The ledger already counts them, so nothing is
// credited here.
void ProductMachineController::TopUpCorpsePile() {
    GameObject* pile = corpseStackArea.get();
    Models::GameData* ledger = Ledger();
    if (!pile || !ledger)
        return;
    const NeedMaterials* corpseNeed = nullptr;
    for (const NeedMaterials& e : needMaterials)
        if (e.type && e.type->type == MaterialType::Corpse) {
            corpseNeed = &e;
            break;
        }
    // A default that is a corpse gives the look of the pile; otherwise the item template of the
    // first corpse line does.
    const Template* look = DefaultIsCorpse() ? defaultProductInstance
                           : corpseNeed      ? corpseNeed->type->spawnPrefab
                                             : nullptr;
    if (!corpseNeed || !look)
        return;
    // The pile as it was saved, but never more corpses than the ledger holds (a file from
    // before landings saved the ledger may show more).
    const int32_t want = std::min(
        {pileToRebuild_, ledger->GetMaterialCount(MaterialType::Corpse), CorpseCapacity()});
    // Cleared so that a later activation adds nothing. The early returns above leave the number in
    // place, so a start without a ledger does not use it up.
    pileToRebuild_ = 0;
    // Corpses already in the pile count towards the target. With 8 saved, 6 in the ledger and a
    // capacity of 10 the target is 6, and a pile that holds 2 gets 4 more.
    while (static_cast<int32_t>(pile->childCount()) < want) {
        GameObject& c = world().Instantiate(*look, pile);
        c.SetPosition(pile->position() + kUp * static_cast<float>(pile->childCount() - 1));
    }
    SetCorpseArea();
}

// --- The worker in range ----------------------------------------------------------------

void ProductMachineController::OnTriggerEnter(Collider& other) {
    if (!IsWorker(other))
        return;
    SetMachineUI(false);
    if (ProgressUI)
        ProgressUI->SetActive(true);
}

// Repeating the enter step brings the panel back for a worker who was already inside when OnEnable
// hid it, and keeps the stock labels current while he stands there.
void ProductMachineController::OnTriggerStay(Collider& other) {
    OnTriggerEnter(other);
}

void ProductMachineController::OnTriggerExit(Collider& other) {
    if (IsWorker(other) && ProgressUI)
        ProgressUI->SetActive(false);
}

// The argument is not used. A limit of 0 gives an empty bar instead of a division by zero.
void ProductMachineController::SetMachineUI(bool /*spawn*/) {
    for (NeedMaterials& e : needMaterials) {
        if (e.materialText)
            e.materialText->text = e.tempCapacity == 0
                                       ? std::string("Empty")
                                       : std::to_string(e.tempCapacity)
                                             .append("/")
                                             .append(std::to_string(e.maxMaterialCapacity));
        if (e.materialFill)
            e.materialFill->SetFillAmount(e.maxMaterialCapacity != 0
                                              ? (1.0f / static_cast<float>(e.maxMaterialCapacity)) *
                                                    static_cast<float>(e.tempCapacity)
                                              : 0.0f);
    }
}

// --- The drop sequence ------------------------------------------------------------------

bool ProductMachineController::IconShown(int32_t num, int32_t j) {
    // Each shown icon holds the drop up for 0.1 seconds, so larger drops show a smaller share: 20
    // of 20, 20 of 40, 20 of 60 or 20 of 100 units, and none above 100. One recipe line therefore
    // waits about 2 seconds at the most, and units without an icon move without a wait.
    if (num <= 20)
        return true;
    if (num <= 40)
        return j % 2 == 0;
    if (num <= 60)
        return j % 3 == 0;
    if (num <= 100)
        return j % 5 == 0;
    return false;
}

void ProductMachineController::CheckMaterials() {
    if (gameObject().activeInHierarchy())
        StartCoroutine(UiToBuilding());
}

Routine ProductMachineController::FeedbackControl() {
    // The flag stays up until the end of the frame, so several calls in one frame play the
    // feedback once.
    if (feedbackPlaying)
        co_return;
    feedbackPlaying = true;
    if (LevelController::instance)
        LevelController::instance->PlayFeedbacks(LevelController::instance->uiFlowFeedbacks.get());
    co_await EndOfFrame{};
    feedbackPlaying = false;
}

// Works through the recipe line by line: first the units that fit are moved, then
// `tempProductCount` is lowered to what this line's stock allows. A drop that finds nothing to
// move still orders from the stock already there, which is how work resumes after a restart.
// `interaction` stays set over all the waits, so `tempProductCount` belongs to one drop at a time.
Routine ProductMachineController::UiToBuilding() {
    if (interaction || producing)
        co_return;
    interaction = true;
    OnDrop.Invoke();
    tempProductCount = kNoneWorkedOut;
    bool unsaved = false;  // units moved since the ledger and the stock were last saved
    for (size_t k = 0; k < needMaterials.size(); ++k) {
        if (!needMaterials[k].type)
            continue;
        const MaterialType type = needMaterials[k].type->type;
        Models::GameData* ledger = Ledger();
        // The smaller of ledger count and free room is moved: with 12 in the ledger, a limit of 10
        // and 4 in stock, 6 units go in.
        const int32_t room = needMaterials[k].maxMaterialCapacity - needMaterials[k].tempCapacity;
        const int32_t num = std::min(ledger ? ledger->GetMaterialCount(type) : 0, room);
        for (int32_t j = 0; j < num; ++j) {
            NeedMaterials& e = needMaterials[k];
            if (e.getIconScreen && IconShown(num, j) && playerIn) {
                // Other saves come while the icon flies: the units moved so far are saved
                // out of the ledger and into the stock in one frame first, so a game ended
                // during the drop keeps each unit in exactly one of the two.
                if (unsaved) {
                    if (GameDataController::Instance)
                        GameDataController::Instance->SaveGame();
                    SaveStock();
                    unsaved = false;
                }
                StartCoroutine(FeedbackControl());
                const Vec3 from =
                    (player ? player->gameObject().position() : gameObject().position()) -
                    kUp * 0.5f;
                GameObject& icon = world().Instantiate(*e.getIconScreen);
                icon.SetPosition(from);
                icon.SetActive(true);
                tween::LocalJump(icon, gameObject().position() + kForward - kUp, 5, 1, 0.8f);
                if (icon.childCount() > 0)
                    tween::Rotate(icon.GetChild(0), EulerAngles(icon.rotation() * Euler(60, 0, 0)),
                                  0.8f);
                // Other code runs during the wait, so the icon is held by a Ref and not by a plain
                // reference.
                Ref<GameObject> iconRef(&icon);
                co_await WaitForSeconds{0.1f};
                // The 0.81 seconds start after the 0.1 second wait, so both 0.8 second tweens have
                // ended before the icon goes.
                world().Destroy(iconRef.get(), 0.81f);
            }
            // Looked up again by index, so that no reference into the vector is carried across the
            // wait above.
            NeedMaterials& now = needMaterials[k];
            if (type == MaterialType::Corpse && corpseStackArea &&
                corpseStackArea->childCount() > 0) {
                GameObject& last = corpseStackArea->GetChild(corpseStackArea->childCount() - 1);
                // Detaching first makes the pile's child count fall at once, so the new layout and
                // the next unit see the right top corpse whenever the destruction takes effect.
                last.SetParent(nullptr, true);
                world().Destroy(&last);
                SetCorpseArea();
            }
            // Stock and ledger change with no wait between them, so no other coroutine can see the
            // unit in both or in neither.
            now.tempCapacity += 1;
            if (Models::GameData* l = Ledger())
                l->AddMaterial(type, -1);
            unsaved = true;
            SetMachineUI(false);
        }
        // A damaged (negative) count moves nothing and comes back to 0.
        if (Models::GameData* l = Ledger(); l && num < 0)
            l->AddMaterial(type, -num);

        NeedMaterials& e = needMaterials[k];
        const int32_t T = e.tempCapacity;
        const int32_t N = e.needCount;
        // Products ordered earlier and not yet made still have their units in T, so P * N of it is
        // already spoken for. A drop can meet such an order because `producing` is cleared after
        // the first batch, not at the end of the order.
        const int32_t P = productCount;
        int32_t& X = tempProductCount;
        if (N <= 0)
            continue;  // a line that needs nothing limits nothing (and must not divide by 0)
        // With no open order, stocks of 7 and 4 and needs of 2 each: the first line turns 10000
        // into 3, the second lowers 3 to 2, and two products are ordered. The test against 0 makes
        // a zero final: once a line allows nothing, a later line with plenty cannot raise the
        // order again.
        if (X >= T / N && X != 0)
            X = (T - P * N) / N;
        if (T < N)
            X = 0;
        else if (T == P * N && P != 0)
            X = 0;
        if (N * (P + X) > T)
            X = 0;
    }
    // The ledger and the stock are written together, so a closed game neither loses what
    // went into the machine nor finds it back in the ledger.
    if (GameDataController::Instance)
        GameDataController::Instance->SaveGame();
    SaveStock();
    // Only an idle machine pauses before it starts. `interaction` is still set, so no other drop
    // can change the stock that the order was based on.
    if (productCount == 0)
        co_await WaitForSeconds{1.5f};
    if (tempProductCount != kNoneWorkedOut && tempProductCount >= 1) {
        // Blocks further drops until StartProduction has finished its next batch.
        producing = true;
        productCount += tempProductCount;
    }
    co_await NextFrame{};
    interaction = false;
}

// --- The production loop ----------------------------------------------------------------

Routine ProductMachineController::PickActivation(Ref<GameObject> pick, bool firstInit) {
    if (!firstInit)
        co_await WaitForSeconds{productTime + 0.2f};
    if (GameObject* p = pick.get())
        SetPickable(*p, true);
}

// Started at each activation and never returns by itself. A batch slides for three quarters of
// `productTime` and jumps into the column in the last quarter: with 4 seconds, 3 and 1. Two start
// points double the output in the same time.
Routine ProductMachineController::StartProduction() {
    Tween fill;
    for (;;) {
        // Items destroyed elsewhere must go first, or they would count against the limit and leave
        // holes in the slot numbers.
        std::erase_if(spawnedObjects, [](const Ref<GameObject>& r) { return !r; });
        if (productCount > 0 && static_cast<int32_t>(spawnedObjects.size()) < maxProductCapacity &&
            getMaterial && getMaterial->spawnPrefab && pickArea && spawnPoint1) {
            if (productFill) {
                productFill->SetFillAmount(0);
                fill = tween::FillAmount(*productFill, 1.01f, productTime);
            }
            auto start = [&](GameObject& point) {
                GameObject& item = SpawnInPickArea(point.position());
                SetPickable(item, false);
                StartCoroutine(PickActivation(Ref<GameObject>(&item), false));
                tween::Move(item, point.position() - kForward * 3.0f, 0.75f * productTime)
                    .SetEase(Ease::Linear);
                return Ref<GameObject>(&item);
            };
            Ref<GameObject> first = start(*spawnPoint1);
            // Needs two open orders, so a last single product uses the first point alone.
            const bool twice = spawnPoint2 && productCount > 1;
            Ref<GameObject> second = twice ? start(*spawnPoint2) : Ref<GameObject>();
            co_await WaitForSeconds{0.75f * productTime};
            for (const Ref<GameObject>& item : {first, second}) {
                if (!item || !pickArea)
                    continue;
                // Listed before the jump so that its own index gives the slot: with 3 items
                // waiting, the new one gets index 3 and lands 4.5 units up.
                spawnedObjects.push_back(item);
                tween::Jump(*item, ColumnSlot(spawnedObjects.size() - 1), 5, 1,
                            0.25f * productTime);
            }
            co_await WaitForSeconds{0.25f * productTime};
            const int32_t made = twice ? 2 : 1;
            // Order and stock fall together, which keeps stock minus ordered need the same for a
            // drop that is working out its own order meanwhile. A double batch with a need of 2
            // takes 4 units.
            productCount -= made;
            for (NeedMaterials& e : needMaterials)
                e.tempCapacity -= e.needCount * made;
            // Waiting from the step its stock is spent in, not before: a save in between
            // would keep both the stock and the product.
            for (const Ref<GameObject>& item : {first, second})
                if (item && pickArea)
                    madeWaiting_.push_back(item);
            SetMachineUI(true);
            // Ended before the reset, so the tween cannot write over the 0 that follows.
            fill.Kill();
            if (productFill)
                productFill->SetFillAmount(0);
            // Cleared after each batch even when more products are on order, so the worker can add
            // material during a long order.
            producing = false;
            SaveStock();
        }
        co_await NextFrame{};
    }
}

// --- The pick-up ------------------------------------------------------------------------

void ProductMachineController::StartGetProducts() {
    // Two pick-ups at once would both take the same ready items and credit them twice.
    if (picking_ || !gameObject().activeInHierarchy())
        return;
    StartCoroutine(RunGetProducts());
}

// Wraps the sequence so that `picking_` is cleared however GetProducts ends, including its early
// return.
Routine ProductMachineController::RunGetProducts() {
    picking_ = true;
    co_await GetProducts();
    picking_ = false;
}

Routine ProductMachineController::GetProducts() {
    if (!pickArea || !getMaterial)
        co_return;
    // A fixed list taken at the start, held as Refs, since items leave the pick area or are
    // destroyed during the waits. Items that become ready later are left for the next pick-up.
    std::vector<Ref<MaterialController>> items;
    for (MaterialController* mc : pickArea->GetComponentsInChildren<MaterialController>())
        items.emplace_back(mc);
    for (const Ref<MaterialController>& ref : items) {
        MaterialController* mc = ref.get();
        if (!mc || !Pickable(mc->gameObject()))
            continue;
        GameObject& obj = mc->gameObject();
        PlayerController* worker = player.get();
        // Off at once: an item on its way out must not be taken (and credited) again by the
        // next pick-up while it still stands in the column.
        SetPickable(obj, false);
        // An item the stack takes keeps its object, which must then not be destroyed here. When
        // stacking is off, there is no worker or the stack refuses, the item jumps up, shrinks and
        // goes after 0.32 seconds, just past its 0.3 second tweens. The ledger is credited either
        // way.
        const bool stacked = handToStack && worker && worker->StackMaterial(mc);
        if (!stacked) {
            const Vec3 target =
                (worker ? worker->gameObject().position() : obj.position()) + kUp * 3.0f;
            tween::Jump(obj, target, 5, 1, 0.3f).SetUpdate(TweenUpdate::Physics);
            tween::Scale(obj, Vec3(0.4f), 0.3f);
            world().Destroy(&obj, 0.32f);
        }
        if (Models::GameData* ledger = Ledger())
            ledger->AddMaterial(getMaterial->type, 1);
        PickSpawnedObjects(&obj);
        // The credit, the item leaving the column and (through the worker) the stack that
        // took it are saved in one frame: a game ended between two items keeps each item in
        // exactly one place.
        if (GameDataController::Instance)
            GameDataController::Instance->SaveGame();
        SaveStock();
        co_await WaitForSeconds{0.1f};
    }
    if (LevelController::instance && LevelController::instance->UIController)
        LevelController::instance->UIController->SetUI(getMaterial, false);
    else if (GameDataController::Instance)
        GameDataController::Instance->SaveGame();
    SaveStock();
}

// Takes the item out of both lists, then moves the others down to close the gap: after slot 1 of 4
// is taken, slots 2 and 3 become 1 and 2. Dead entries are removed in the same pass, so the loop
// below can use each Ref without a test.
void ProductMachineController::PickSpawnedObjects(GameObject* picked) {
    OnPick.Invoke();
    std::erase_if(spawnedObjects,
                  [picked](const Ref<GameObject>& r) { return !r || r.get() == picked; });
    std::erase_if(madeWaiting_,
                  [picked](const Ref<GameObject>& r) { return !r || r.get() == picked; });
    SetMachineUI(false);
    if (LevelController::instance)
        LevelController::instance->PlayFeedbacks(
            LevelController::instance->itemPickFeedbacks.get());
    if (pickArea)
        for (size_t i = 0; i < spawnedObjects.size(); ++i)
            spawnedObjects[i]->SetPosition(ColumnSlot(i));
    if (corpseStackArea)
        SetCorpseArea();
}

// --- Corpse boats -----------------------------------------------------------------------

void ProductMachineController::SetCorpseArea() {
    boats::LayOutPile(corpseStackArea.get());
}

// Uses the first corpse line, as TopUpCorpsePile does, so a second one would not add to the
// capacity.
int32_t ProductMachineController::CorpseCapacity() const {
    for (const NeedMaterials& e : needMaterials)
        if (e.type && e.type->type == MaterialType::Corpse)
            return e.maxMaterialCapacity;
    return 0;
}

void ProductMachineController::CorpseLanded() {
    if (Models::GameData* ledger = Ledger())
        ledger->AddMaterial(MaterialType::Corpse, 1);
    SetMachineUI(false);
    // The credit and the pile that shows it are saved together: the pile is rebuilt only as
    // far as the ledger counts, so a credit left unsaved would lose the corpse to a kill.
    if (GameDataController::Instance)
        GameDataController::Instance->SaveGame();
    SaveStock();
    // A corpse that lands with no other material in stock just waits in the pile, as it could not
    // complete a product. One unit of another material is enough to try a drop, and one drop
    // covers all lines, hence the break. UiToBuilding ends at once if a drop or a fresh order is
    // in progress.
    for (const NeedMaterials& e : needMaterials)
        if (e.type && e.type->type != MaterialType::Corpse && e.tempCapacity >= 1) {
            StartCoroutine(UiToBuilding());
            break;
        }
}

// Not a coroutine itself: it hands back the routine made in `boats`, which works on this machine
// by reference. The machine must therefore outlive it, which holds when the machine itself runs
// it.
Routine ProductMachineController::GenerateBoat() {
    return boats::GenerateBoat(*this);
}

Routine ProductMachineController::GetCorpse(Ref<GameObject> boat) {
    return boats::GetCorpse(*this, std::move(boat));
}

}  // namespace tw
