// Owner of the one live game record: loads it at creation, saves it whenever another part
// of the game asks, keeps the completed guidance ids, starts the platform kits and, in the
// boot scene, switches to the game scene after two seconds while the loading bar fills.
// Lives in the boot scene and survives every scene change.
#pragma once

#include <string>
#include <vector>

#include "game/state/GameData.h"
#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Slider.h"

namespace tw {

class GameDataController : public Component {
public:
    /// Tool flags the record starts with when there is no save file (scene-set).
    struct StartingTools {
        bool AxeUnlocked = false;
        bool HammerUnlocked = false;
        bool PickaxeUnlocked = false;
        bool ShovelUnlocked = false;
        static void Reflect(RecordBuilder<StartingTools>& b);
    };

    static inline Ref<GameDataController> Instance;

    static constexpr const char* kSaveName = "/GameData.save";
    static constexpr const char* kBootScene = "Start";
    static constexpr const char* kGameScene = "Scenes/Concept/Concept6";

    /// The boot scene's loading bar; may be absent.
    Ref<Slider> LoadingProgress;
    /// The live game record.
    Models::GameData GameData;
    /// The loading bar is still filling.
    bool Progress = true;
    /// Every material kind of the game, in the order of a fresh ledger.
    std::vector<const RawMaterial*> materials;
    StartingTools startingTools;

    /// Reads "/GameData.save" into the live record, or builds the fresh record when there is
    /// none. A file the reader rejects is moved aside (kept, never overwritten) and the fresh
    /// record is used instead; a file the device will not give (an I/O error) stays where it
    /// is, and this run plays a fresh record without saving over it. Returns the live record.
    Models::GameData& LoadGame();
    /// Asks for the live record, as it is now, to be written to "/GameData.save"; the file is
    /// replaced atomically in the background, and the frame never waits for the disk.
    void SaveGame();
    /// Deletes every file directly inside the data folder; the record in memory stays.
    void RemoveAllGame();
    /// True if `id` was recorded already; otherwise records it, saves and returns false.
    bool CheckGuidanceAndMarkCompleted(const std::string& id);
    /// True if `id` is recorded; never creates the list.
    bool IsGuidanceCompleted(const std::string& id) const;
    /// Marks the player as being in a GDPR country and saves.
    void GDPR_OnOpen();

    /// Saves made since creation (for the debug panel and tests).
    int saveCount() const { return saveCount_; }
    /// Set when the save file could not be read (an I/O error) or could not be moved aside:
    /// saving is then refused, so the game never writes over a file it could not keep.
    bool savingBlocked() const { return savingBlocked_; }

    static void Reflect(TypeBuilder<GameDataController>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Routine StartMain();
    void ApplyStartingTools();
    void FreshRecord();
    void StartKits();

    int saveCount_ = 0;
    bool savingBlocked_ = false;
};

}  // namespace tw
