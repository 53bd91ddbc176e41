// The renderers that can be drawn this frame: every mesh, skinned mesh and trail renderer
// that is enabled on an active object. Renderers join and leave as they are enabled and
// disabled, so building a frame's draw list never walks the scene.
#pragma once

#include <vector>

#include "platform/core/World.h"

namespace tw {

class ModelRenderer;
class TrailRenderer;

class RendererSet : public WorldSystem {
public:
    explicit RendererSet(World&) {}

    /// Live model renderers, in no particular order.
    const std::vector<ModelRenderer*>& models() const { return models_; }
    const std::vector<TrailRenderer*>& trails() const { return trails_; }

    void Add(ModelRenderer& r) { Insert(models_, &r); }
    void Remove(ModelRenderer& r) { Erase(models_, &r); }
    void Add(TrailRenderer& t) { Insert(trails_, &t); }

    /// Set when a renderer that the cached shadow map holds was disabled or removed; the draw
    /// list clears it once it has marked the map stale.
    bool stillCasterLeft = false;
    void Remove(TrailRenderer& t) { Erase(trails_, &t); }

private:
    // Each renderer keeps its slot, so leaving costs the same however many there are; the
    // last one moves into the gap (drawing does not depend on the order).
    template <typename T>
    static void Insert(std::vector<T*>& v, T* p) {
        if (p->drawSlot_ < v.size() && v[p->drawSlot_] == p)
            return;
        p->drawSlot_ = v.size();
        v.push_back(p);
    }
    template <typename T>
    static void Erase(std::vector<T*>& v, T* p) {
        const size_t i = p->drawSlot_;
        if (i >= v.size() || v[i] != p)
            return;
        v[i] = v.back();
        v[i]->drawSlot_ = i;
        v.pop_back();
        p->drawSlot_ = SIZE_MAX;
    }

    std::vector<ModelRenderer*> models_;
    std::vector<TrailRenderer*> trails_;
};

}  // namespace tw
