// A model with a blend shape: shape 0 of the "grave" model sinks the pit's floor (weight 0
// is untouched ground, 100 a dug grave). Weights are in 0..100 as the game writes them.
#pragma once

#include "platform/gfx/MeshRenderer.h"

namespace tw {

class SkinnedMeshRenderer : public ModelRenderer {
public:
    SkinnedMeshRenderer() { model = ModelName("grave"); }

    /// Sets the weight of blend shape `index` (only 0 exists); the value is kept as given
    /// and drawn clamped to 0..100.
    void SetBlendShapeWeight(int index, float weight);
    /// The weight last set for `index` (0 before any set); 0 for other indices.
    float GetBlendShapeWeight(int index) const;
    /// Number of blend shapes of the model: 1 for models that have one, else 0.
    int blendShapeCount() const;

    float drawnBlendWeight() const override;

    static void Reflect(TypeBuilder<SkinnedMeshRenderer>& t);

private:
    float weight0_ = 0;
};

}  // namespace tw
