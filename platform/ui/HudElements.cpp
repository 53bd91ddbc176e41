/*
 * Keeps the list of shown UI components that the renderer reads, fed by the enable and disable
 * hooks at the end. Adding appends and removing only marks, so both stay cheap; elements() then
 * drops the marked entries and sorts if needed. Entries, orders and shown flags are parallel
 * arrays, and the index map must be rebuilt whenever positions change.
 */
#include "platform/ui/HudElements.h"

#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"

namespace tw {

const std::vector<HudElements::Entry>& HudElements::elements() {
    // Must precede the sort, which follows component pointers and does not move the shown flags
    // along with the entries. After it, every remaining flag is 1.
    Sweep();
    if (!sorted_) {
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.component->creationOrder() < b.component->creationOrder();
        });
        sorted_ = true;
        for (size_t i = 0; i < entries_.size(); ++i)
            orders_[i] = entries_[i].component->creationOrder();
        newest_ = orders_.empty() ? 0 : orders_.back();
        Reindex();
    }
    return entries_;
}

void HudElements::Sweep() {
    if (hidden_ == 0)
        return;
    size_t kept = 0;
    // Compacts in place, preserving order; `kept` never passes `i`, so no unread entry is
    // overwritten.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (shown_[i]) {
            entries_[kept] = entries_[i];
            orders_[kept] = orders_[i];
            ++kept;
        }
    entries_.resize(kept);
    orders_.resize(kept);
    shown_.assign(kept, 1);
    hidden_ = 0;
    Reindex();
}

void HudElements::Reindex() {
    at_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        at_[entries_[i].component] = i;
}

void HudElements::Add(Component& c, Kind kind) {
    const uint64_t order = c.creationOrder();
    if (const auto it = at_.find(&c); it != at_.end()) {
        const size_t i = it->second;
        // Shown again before its removal was swept: back in its old place. A new component
        // where a removed one was has another creation order, and its own entry.
        if (!shown_[i] && orders_[i] == order) {
            shown_[i] = 1;
            entries_[i].kind = kind;
            --hidden_;
            return;
        }
    }
    // Adding order 5 after 9 forces a sort at the next read; increasing orders need none.
    if (order < newest_)
        sorted_ = false;
    newest_ = std::max(newest_, order);
    // If a hidden entry had this address, the map now points to the new one, and the old waits for
    // Sweep().
    at_[&c] = entries_.size();
    entries_.push_back({&c, kind});
    orders_.push_back(order);
    shown_.push_back(1);
}

void HudElements::Remove(Component& c) {
    const auto it = at_.find(&c);
    // Unknown or already hidden components are ignored, so hidden_ counts each hidden entry once.
    if (it == at_.end() || !shown_[it->second])
        return;
    shown_[it->second] = 0;
    ++hidden_;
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
