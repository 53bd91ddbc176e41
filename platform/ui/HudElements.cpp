#include "platform/ui/HudElements.h"

#include <algorithm>
#include <iterator>

#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"

namespace tw {

const std::vector<HudElements::Entry>& HudElements::elements() {
    if (!sorted_) {
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.component->creationOrder() < b.component->creationOrder();
        });
        sorted_ = true;
    }
    return entries_;
}

void HudElements::Add(Component& c, Kind kind) {
    if (!entries_.empty() && entries_.back().component->creationOrder() > c.creationOrder())
        sorted_ = false;
    entries_.push_back({&c, kind});
}

void HudElements::Remove(Component& c) {
    // Removal keeps the order. Searched from the newest: a scene is taken down from its last
    // objects, and what comes and goes during play (markers, labels) was made late.
    auto it = std::find_if(entries_.rbegin(), entries_.rend(),
                           [&c](const Entry& e) { return e.component == &c; });
    if (it != entries_.rend())
        entries_.erase(std::next(it).base());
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
