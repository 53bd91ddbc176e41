// Draws one of the MeshLibrary's models at its object's transform, in one colour (the
// material). The Renderer batches every active renderer by model and colour; headless runs
// keep the same components and draw nothing.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/gfx/ModelName.h"
#include "platform/scene/Reflect.h"

namespace tw {

class RendererSet;

/// What mesh and skinned mesh renderers share. Not registered on its own.
class ModelRenderer : public Component {
public:
    ModelName model;
    /// The material: colour of the parts that take it (see MeshVertex::tint).
    Color color{1, 1, 1, 1};
    bool castShadows = true;

    /// Weight of blend shape 0 as drawn, 0..100 (0 for models without one).
    virtual float drawnBlendWeight() const { return 0; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RendererSet;
    friend class DrawList;
    size_t drawSlot_ = SIZE_MAX;  // place in the world's RendererSet
    // The shadow pass's bookkeeping (DrawList): the pose, model and blend weight last drawn,
    // the frames since they last changed, and whether this is one of the still casters that
    // the cached shadow map holds.
    Mat4 shadowPose_{0};
    float shadowBlend_ = -1;
    int shadowModel_ = -1;
    uint32_t stillFrames_ = 0;
    bool still_ = false;

protected:
    template <typename T>
    static void ReflectCommon(TypeBuilder<T>& t) {
        // Members of this base are named as members of T for the builder.
        t.Field("model", static_cast<ModelName T::*>(&ModelRenderer::model));
        t.Field("color", static_cast<Color T::*>(&ModelRenderer::color));
        t.Field("castShadows", static_cast<bool T::*>(&ModelRenderer::castShadows));
    }
};

class MeshRenderer : public ModelRenderer {
public:
    static void Reflect(TypeBuilder<MeshRenderer>& t);
};

}  // namespace tw
