#include "game/flow/UIController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/flow/GameDataController.h"
#include "game/flow/MaterialCounter.h"
#include "platform/core/NumberLocale.h"
#include "platform/tween/TweenFactory.h"
#include "platform/ui/RectTransform.h"

namespace tw {

void UIController::UIMaterials::Reflect(RecordBuilder<UIMaterials>& b) {
    b.Field("type", &UIMaterials::type);
    b.Field("text", &UIMaterials::text);
    b.Field("Icon", &UIMaterials::Icon);
    b.Field("plate", &UIMaterials::plate);
    b.Field("showAtZero", &UIMaterials::showAtZero);
}

void UIController::Reflect(TypeBuilder<UIController>& t) {
    t.Field("workFill", &UIController::workFill);
    t.Field("workText", &UIController::workText);
    t.Field("uiMaterials", &UIController::uiMaterials);
    t.Field("counterOrigin", &UIController::counterOrigin);
    t.Field("counterStep", &UIController::counterStep);
    t.Field("countersPerRow", &UIController::countersPerRow);
}
TW_REGISTER_COMPONENT(UIController)

namespace {
// "##.#" then the suffix: at most one decimal, a zero decimal and its separator left out;
// the separator is the player's (DecimalSeparator). The float is read at its own precision
// (7 significant digits) before rounding half away from zero, so 1050 / 1000 = 1.05f shows
// as 1.1k, not as its binary value 1.0499999. The digits are formatted in the C locale (the
// process never leaves it), so only the separator changes with the player's choice.
std::string Abbreviated(float scaled, char suffix) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.7g", static_cast<double>(scaled));
    const double decimal = std::strtod(digits, nullptr);
    const long long tenths = std::llround(decimal * 10.0);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += DecimalSeparator() + std::to_string(std::llabs(tenths % 10));
    text += suffix;
    return text;
}
}  // namespace

std::string UIController::EditString(int32_t value) {
    if (value > 1000000)
        return Abbreviated(static_cast<float>(value) / 1000000.0f, 'b');
    if (value > 1000)
        return Abbreviated(static_cast<float>(value) / 1000.0f, 'k');
    return std::to_string(value);
}

int32_t UIController::CountOf(const RawMaterial& material) const {
    // The ledger holds every configured material (the controller adds any a loaded record
    // lacks); a counter for a material outside that list reads 0 and inserts nothing.
    const int32_t* count = GameDataController::Instance->GameData.Materials.Find(material.type);
    return count ? *count : 0;
}

void UIController::GatherCounters() {
    if (gathered_)
        return;
    gathered_ = true;
    if (!uiMaterials.empty())
        return;
    for (MaterialCounter* c : world().FindObjectsOfType<MaterialCounter>(true)) {
        UIMaterials& m = uiMaterials.emplace_back();
        m.type = c->type;
        m.text = c->text;
        m.Icon = c->Icon;
        m.plate = Ref<GameObject>(&c->gameObject());
        m.showAtZero = c->showAtZero;
        m.waitsForGain = c->waitsForGain;
    }
}

void UIController::SetUI(const RawMaterial* type, bool init) {
    if (!GameDataController::Instance)
        return;
    GatherCounters();
    if (init) {
        if (workFill)
            workFill->SetFillAmount(0);
        for (UIMaterials& counter : uiMaterials) {
            if (!counter.type)
                continue;
            counter.shownValid = false;
            if (counter.Icon)
                if (Image* image = counter.Icon->GetComponent<Image>())
                    image->sprite = counter.type->icon;
        }
        RefreshCounters();
    } else if (type) {
        for (UIMaterials& counter : uiMaterials) {
            if (counter.type != type)
                continue;
            if (counter.Icon) {
                // Back to the rest scale, then dropped: a rewound tween stays alive paused,
                // and one per coin would pile up on an icon that lives all game.
                tween::RewindAll(*counter.Icon);
                tween::KillAll(*counter.Icon);
            }
            counter.shownValid = false;
            if (counter.Icon)
                tween::PunchScale(*counter.Icon, Vec3(0.3f), 0.3f, 10, 1.0f);
            break;
        }
        RefreshCounters();
    }
    // Saved even when no counter shows `type`: the caller changed the ledger, and the
    // player must not lose that change.
    GameDataController::Instance->SaveGame();
}

void UIController::AddMaterial(const RawMaterial* type, int32_t amount) {
    if (!type || !GameDataController::Instance)
        return;
    GameDataController::Instance->GameData.AddMaterial(type->type, amount);
    SetUI(type, false);
}

GameObject* UIController::GetIconPosition(const RawMaterial* material) {
    GatherCounters();
    for (UIMaterials& counter : uiMaterials)
        if (counter.type == material) {
            // The plate appears as the icon sets off, so the flight ends on it.
            if (!counter.held && !counter.waitsForGain) {
                counter.held = true;
                RefreshCounters();
            }
            return counter.Icon.get();
        }
    return nullptr;
}

void UIController::RefreshCounters() {
    if (!GameDataController::Instance)
        return;
    GatherCounters();
    int slot = 0;
    const int perRow = std::max(1, countersPerRow);
    for (UIMaterials& counter : uiMaterials) {
        if (!counter.type)
            continue;
        const int32_t count = CountOf(*counter.type);
        if (!counter.startCount)
            counter.startCount = count;
        if (counter.waitsForGain ? count > *counter.startCount : count != 0)
            counter.held = true;
        if (counter.text && (!counter.shownValid || counter.shown != count)) {
            counter.text->text = EditString(count);
            counter.shown = count;
            counter.shownValid = true;
        }
        if (!counter.plate)
            continue;
        const bool show = counter.held || counter.showAtZero;
        if (show) {
            if (auto* rect = counter.plate->GetComponent<RectTransform>()) {
                const Vec2 cell(static_cast<float>(slot % perRow),
                                static_cast<float>(slot / perRow));
                rect->anchor = Vec2(0, 1);
                rect->pivot = Vec2(0, 1);
                rect->anchoredPosition = counterOrigin + cell * counterStep;
            }
            ++slot;
        }
        if (counter.plate->activeSelf() != show)
            counter.plate->SetActive(show);
    }
}

GameObject* UIController::WorkPanel() const {
    if (!workFill)
        return nullptr;
    GameObject* parent = workFill->gameObject().parent();
    return parent ? parent->parent() : nullptr;
}

void UIController::ToggleWorkUI(bool toggle) {
    if (GameObject* panel = WorkPanel())
        panel->SetActive(toggle);
}

void UIController::SetWorkUI(float value, float setValue) {
    if (!workFill)
        return;
    workFill->SetFillAmount(setValue / 100.0f);
    tween::FillAmount(*workFill, workFill->fillAmount + value, 0.5f);
}

void UIController::Update() {
    RefreshCounters();
    GameObject* panel = WorkPanel();
    if (!panel || !panel->activeInHierarchy() || !workText)
        return;
    // Built by appending: GCC 12 misreads "%" + std::string as an overlapping copy.
    std::string text(1, '%');
    text += std::to_string(static_cast<int>(workFill->fillAmount * 100.0f));
    workText->text = std::move(text);
}

}  // namespace tw
