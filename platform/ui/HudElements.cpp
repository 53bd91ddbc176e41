#include "platform/ui/HudElements.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"

namespace tw {

const std::vector<HudElements::Entry>& HudElements::elements() {
    Sweep();
    if (!sorted_) {
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.component->creationOrder() < b.component->creationOrder();
        });
        sorted_ = true;
        newest_ = entries_.empty() ? 0 : entries_.back().component->creationOrder();
    }
    return entries_;
}

void HudElements::Sweep() {
    if (removed_.empty())
        return;
    std::erase_if(entries_, [this](const Entry& e) { return removed_.contains(e.component); });
    removed_.clear();
}

void HudElements::Add(Component& c, Kind kind) {
    // Back before its removal was swept (or a new component where a removed one was): its
    // old entry goes first.
    if (removed_.contains(&c))
        Sweep();
    if (c.creationOrder() < newest_)
        sorted_ = false;
    newest_ = std::max(newest_, c.creationOrder());
    entries_.push_back({&c, kind});
}

void HudElements::Remove(Component& c) {
    removed_.insert(&c);
}

void Text::OnEnable() {
    world().System<HudElements>().Add(*this, HudElements::Kind::Text);
}
void Text::OnDisable() {
    world().System<HudElements>().Remove(*this);
}
void Image::OnEnable() {
    world().System<HudElements>().Add(*this, HudElements::Kind::Image);
}
void Image::OnDisable() {
    world().System<HudElements>().Remove(*this);
}
void Slider::OnEnable() {
    world().System<HudElements>().Add(*this, HudElements::Kind::Slider);
}
void Slider::OnDisable() {
    world().System<HudElements>().Remove(*this);
}
void SpriteRenderer::OnEnable() {
    world().System<HudElements>().Add(*this, HudElements::Kind::Sprite);
}
void SpriteRenderer::OnDisable() {
    world().System<HudElements>().Remove(*this);
}

}  // namespace tw
