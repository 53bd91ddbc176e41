// Product machine: builds one product from a recipe of several materials (corpses among
// them, brought by boat). A drop moves what fits of each material from the ledger into the
// machine's stock and orders the products the stock covers; an endless loop makes them one
// or two at a time into a column in the pick area; the pick-up hands them to the worker.
// The level data binds CheckMaterials and GetProducts to the machine's trigger areas.
//
// The stock, the made items still waiting and whether the default corpses were given are
// kept in "/<key>.MachineStock.save", so materials the worker put in are never lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/resources/MaterialController.h"
#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tw {

class PlayerController;

class ProductMachineController : public Component {
public:
    /// One recipe line and its stock.
    struct NeedMaterials {
        NeedMaterials() = default;
        NeedMaterials(const RawMaterial* material, int32_t count)
            : type(material), needCount(count) {}
        const RawMaterial* type = nullptr;
        /// Units used by one product.
        int32_t needCount = 0;
        /// Stock limit; for the corpse material also the corpse pile's capacity.
        int32_t maxMaterialCapacity = 0;
        Ref<Text> materialText;
        Ref<Image> materialFill;
        /// Units in stock (the scene value at start).
        int32_t tempCapacity = 0;
        /// Icon that flies from the worker into the machine; none: no icons.
        const Template* getIconScreen = nullptr;
        static void Reflect(RecordBuilder<NeedMaterials>& b);
    };

    // --- Level data ---------------------------------------------------------------------
    /// Seconds to make one product.
    float productTime = 0;
    /// The product; its item template is what is made.
    const RawMaterial* getMaterial = nullptr;
    /// A product starts only while fewer items than this wait in the pick area.
    int32_t maxProductCapacity = 0;
    Ref<GameObject> pickArea;
    Ref<GameObject> spawnPoint1;
    /// Optional second start point: two products at once.
    Ref<GameObject> spawnPoint2;
    /// Placed at every activation (a product, or a corpse for the corpse pile).
    const Template* defaultProductInstance = nullptr;
    int32_t defaultInstanceCount = 0;
    /// "%NN" progress of the product being made.
    Ref<Text> productText;
    Ref<Image> productFill;
    /// The machine's panel, shown while the worker is in the machine's trigger volume.
    Ref<GameObject> ProgressUI;
    std::vector<NeedMaterials> needMaterials;
    /// Flying icons are shown only when set.
    bool playerIn = false;
    /// Picked items go onto the worker's carried stack (when it has room) instead of
    /// shrinking away, so a product the worker must deliver (a coffin) can be carried.
    bool handToStack = false;

    // --- Corpse boats (level data, except boatCount) --------------------------------------
    bool canGenerateBoat = false;
    int32_t boatCount = 0;
    Ref<GameObject> boatSpawnPoint;
    const Template* boatInstance = nullptr;
    Ref<GameObject> corpseStackArea;
    float boatSpawnTimeStep = 0;

    // --- Events ---------------------------------------------------------------------------
    /// Raised when a drop sequence starts.
    Event OnDrop;
    /// Raised for every item picked up.
    Event OnPick;

    // --- Run time -----------------------------------------------------------------------
    /// Items in the pick area, bottom first.
    std::vector<Ref<GameObject>> spawnedObjects;
    /// Products ordered and not yet made.
    int32_t productCount = 0;
    /// Working value of the drop sequence; 10000 means none worked out yet.
    int32_t tempProductCount = 0;
    bool interaction = false;
    bool producing = false;
    Ref<PlayerController> player;
    bool feedbackPlaying = false;

    /// Starts the drop sequence (ends at once while one runs or an order is pending).
    void CheckMaterials();
    /// The pick-up sequence; the caller starts it on the machine.
    Routine GetProducts();
    /// Starts GetProducts on the machine unless a pick-up is already running (scene events).
    void StartGetProducts();
    void PickSpawnedObjects(GameObject* picked);
    void SetDefaultObjects();
    void SetCorpseArea();
    bool _interaction() const { return interaction; }
    /// Stock labels and bars of every recipe line.
    void SetMachineUI(bool spawn);

    Routine GenerateBoat();
    Routine GetCorpse(Ref<GameObject> boat);
    /// The corpse pile's capacity: the stock limit of the first corpse line (0 without one).
    int32_t CorpseCapacity() const;
    /// Landing of a boat's corpse: ledger credit, labels, and a drop when other stock waits.
    void CorpseLanded();

    /// Icons shown for unit j of a drop of `num` units.
    static bool IconShown(int32_t num, int32_t j);
    /// Name of the machine's stock file.
    std::string StockFileName() const;

    static void Reflect(TypeBuilder<ProductMachineController>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    /// Level-data problems, one line each on stderr naming the object and the field.
    void CheckLevelData() const;
    Routine UiToBuilding();
    Routine FeedbackControl();
    Routine StartProduction();
    Routine PickActivation(Ref<GameObject> pick, bool firstInit);
    Routine RunGetProducts();
    GameObject& SpawnInPickArea(Vec3 position);
    bool DefaultIsCorpse();
    void RestoreStock();
    void TopUpCorpsePile();
    void SaveStock();
    Vec3 ColumnSlot(size_t i) const;

    /// Made items waiting in the pick area (their stock is spent, their credit not given).
    std::vector<Ref<GameObject>> madeWaiting_;
    bool restored_ = false;
    /// Corpses the last run left in the pile, rebuilt once at the first activation.
    int32_t pileToRebuild_ = 0;
    bool defaultsGiven_ = false;
    bool picking_ = false;
    bool defaultKnown_ = false;
    bool defaultIsCorpse_ = false;
};

}  // namespace tw
