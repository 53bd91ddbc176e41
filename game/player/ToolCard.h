// The HUD card that tells the player about a tool: a chest that hands one out shows it (a
// header, the tool's picture, its name and what it is for), and a node the worker walks into
// without its tool shows the tool it needs. One card in the HUD, reached through `instance`;
// it sits on an always-active object and shows and hides the card panel under it. A hint
// never covers a new tool's card.
#pragma once

#include <string>
#include <vector>

#include "game/resources/OreController.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tw {

class ToolCard : public Component {
public:
    using ToolType = OreController::ToolType;

    /// One tool as the card shows it.
    struct Tool {
        ToolType tool = ToolType::None;
        const Sprite* sprite = nullptr;
        std::string name;
        /// What the tool is for, under its name on the new-tool card.
        std::string use;
        static void Reflect(RecordBuilder<Tool>& b);
    };
    enum class Showing : int32_t { None, Reward, Hint };

    /// The live card; empty while none is in the scene.
    static inline Ref<ToolCard> instance;

    // --- Level data ---------------------------------------------------------------------
    /// The panel shown and hidden; a child of this object.
    Ref<GameObject> card;
    Ref<Image> icon;
    Ref<Text> header;
    Ref<Text> toolName;
    Ref<Text> caption;
    std::vector<Tool> tools;
    std::string rewardHeader = "New tool!";
    std::string hintHeader = "You need the";
    /// The hint's line under the tool's name.
    std::string hintCaption = "It waits in a chest.";
    /// Seconds each card stays (game time).
    float rewardSeconds = 4;
    float hintSeconds = 2.5f;

    /// Shows the new-tool card for `tool`; nothing for a tool the list does not name.
    void ShowReward(ToolType tool);
    /// Shows which tool a node needs, unless a new tool's card is up. Called again for the
    /// same tool while shown, it only keeps the hint up.
    void ShowHint(ToolType tool);
    Showing showing() const { return showing_; }
    ToolType shownTool() const { return shownTool_; }

    static void Reflect(TypeBuilder<ToolCard>& t);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

private:
    const Tool* Find(ToolType tool) const;
    void Show(const Tool& tool, Showing kind);
    void Hide();

    Showing showing_ = Showing::None;
    ToolType shownTool_ = ToolType::None;
    float left_ = 0;
};

}  // namespace tw
