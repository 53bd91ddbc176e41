/*
 * Runs the card on one state, showing_, and one countdown, left_. ShowReward and ShowHint look the
 * tool up and pass its entry to Show, which fills whichever widgets are set and starts the
 * countdown. Update runs that down in game time and calls Hide at zero. A tool missing from the
 * list leaves the current card as it was.
 */
#include "game/player/ToolCard.h"

#include "platform/core/World.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

void ToolCard::Tool::Reflect(RecordBuilder<Tool>& b) {
    b.Field("tool", &Tool::tool);
    b.Field("sprite", &Tool::sprite);
    b.Field("name", &Tool::name);
    b.Field("use", &Tool::use);
}

void ToolCard::Reflect(TypeBuilder<ToolCard>& t) {
    t.Field("card", &ToolCard::card);
    t.Field("icon", &ToolCard::icon);
    t.Field("header", &ToolCard::header);
    t.Field("toolName", &ToolCard::toolName);
    t.Field("caption", &ToolCard::caption);
    t.Field("tools", &ToolCard::tools);
    t.Field("rewardHeader", &ToolCard::rewardHeader);
    t.Field("hintHeader", &ToolCard::hintHeader);
    t.Field("hintCaption", &ToolCard::hintCaption);
    t.Field("rewardSeconds", &ToolCard::rewardSeconds);
    t.Field("hintSeconds", &ToolCard::hintSeconds);
}
TW_REGISTER_COMPONENT(ToolCard)

void ToolCard::Awake() {
    if (!instance)
        instance = Ref<ToolCard>(this);
}

void ToolCard::Start() {
    // A card requested before this runs has already set showing_, and hiding the panel then would
    // lose it.
    if (showing_ == Showing::None && card)
        card->SetActive(false);
}

void ToolCard::OnDestroy() {
    // Removing a duplicate must not clear the reference to the live card.
    if (instance.get() == this)
        instance.reset();
}

const ToolCard::Tool* ToolCard::Find(ToolType tool) const {
    for (const Tool& t : tools)
        if (t.tool == tool)
            return &t;
    return nullptr;
}

void ToolCard::ShowReward(ToolType tool) {
    if (const Tool* t = Find(tool))
        Show(*t, Showing::Reward);
}

void ToolCard::ShowHint(ToolType tool) {
    if (showing_ == Showing::Reward)
        return;
    // A repeat refills the countdown without replaying the pop: with 1 s left of 2.5, it goes back
    // to 2.5.
    if (showing_ == Showing::Hint && shownTool_ == tool) {
        left_ = hintSeconds;
        return;
    }
    if (const Tool* t = Find(tool))
        Show(*t, Showing::Hint);
}

void ToolCard::Show(const Tool& tool, Showing kind) {
    showing_ = kind;
    shownTool_ = tool.tool;
    left_ = kind == Showing::Reward ? rewardSeconds : hintSeconds;
    if (icon)
        icon->sprite = tool.sprite;
    if (header)
        header->text = kind == Showing::Reward ? rewardHeader : hintHeader;
    if (toolName)
        toolName->text = tool.name;
    if (caption)
        caption->text = kind == Showing::Reward ? tool.use : hintCaption;
    if (!card)
        return;
    card->SetActive(true);
    // Rewinding comes before killing: a pop cut off midway would leave the panel at an odd scale,
    // and the new punch would start from there.
    tween::RewindAll(*card);
    tween::KillAll(*card);
    tween::PunchScale(*card, Vec3(0.12f), 0.35f, 6, 1);
}

void ToolCard::Hide() {
    showing_ = Showing::None;
    shownTool_ = ToolType::None;
    if (card)
        card->SetActive(false);
}

void ToolCard::Update() {
    if (showing_ == Showing::None)
        return;
    left_ -= world().deltaTime();
    if (left_ <= 0)
        Hide();
}

}  // namespace tw
