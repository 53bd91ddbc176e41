// Scene-data registration of the drawable components, and their small behaviours.
#include <algorithm>
#include <cassert>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/RendererSet.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "platform/gfx/TrailRenderer.h"

namespace tw {

// --- Model names -----------------------------------------------------------------------

ModelName::ModelName(std::string_view name)
    : name_(name), index_(MeshLibrary::Instance().Find(name)) {
    // Where asserts are compiled out, an unknown name leaves index_ at -1, the value
    // blendShapeCount tests for.
    assert(index_ >= 0 && "not a model of MeshLibrary; see MeshLibrary::NameList()");
}

// Looks the name up before constructing, so a misspelt name in scene data comes back as an Error
// listing the known models and does not reach the constructor's assert.
Result<ModelName> ModelName::Parse(std::string_view name) {
    if (MeshLibrary::Instance().Find(name) < 0)
        return Error{"unknown model " + QuoteText(name) +
                     " (one of: " + MeshLibrary::Instance().NameList() + ")"};
    return ModelName(name);
}

// `v` is assigned only after the parse succeeds, so a failed read leaves the caller's old model in
// place.
Status FieldCodec<ModelName>::Read(const Json& j, ModelName& v, LoadContext& ctx) {
    if (!j.is_string())
        return ctx.Fail("expected a model name such as \"box\"");
    auto parsed = ModelName::Parse(j.get<std::string>());
    if (!parsed)
        return ctx.Fail(parsed.error());
    v = parsed.value();
    return {};
}

// --- Renderers -------------------------------------------------------------------------

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    ReflectCommon(t);
}
TW_REGISTER_COMPONENT(MeshRenderer)

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
    assert(index == 0 && "models have one blend shape, index 0");
    if (index == 0)
        weight0_ = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    return index == 0 ? weight0_ : 0;
}

// The index test comes first, so a model index of -1 counts as having no blend shape and is not
// passed to Get.
int SkinnedMeshRenderer::blendShapeCount() const {
    return model.index() >= 0 && MeshLibrary::Instance().Get(model.index()).hasBlendShape ? 1 : 0;
}

// The stored weight keeps whatever was set and is limited only here: 130 draws as 100, while
// GetBlendShapeWeight still returns 130.
float SkinnedMeshRenderer::drawnBlendWeight() const {
    return std::clamp(weight0_, 0.0f, 100.0f);
}

void SkinnedMeshRenderer::Reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
    ReflectCommon(t);
    t.Field("blendShapeWeight", &SkinnedMeshRenderer::weight0_);
}
TW_REGISTER_COMPONENT(SkinnedMeshRenderer)

// --- Trails ----------------------------------------------------------------------------

void ModelRenderer::OnEnable() {
    // A copy made by Instantiate starts over: it is not in anyone's cached map.
    still_ = false;
    stillFrames_ = 0;
    shadowModel_ = -1;
    world().System<RendererSet>().Add(*this);
}

// still_ has to be read before it is reset: it tells whether the cached shadow map holds this
// caster, and stillCasterLeft records that such a caster is gone.
void ModelRenderer::OnDisable() {
    RendererSet& set = world().System<RendererSet>();
    if (still_)
        set.stillCasterLeft = true;
    still_ = false;
    stillFrames_ = 0;
    shadowModel_ = -1;
    set.Remove(*this);
}

void TrailRenderer::OnEnable() {
    world().System<RendererSet>().Add(*this);
}

void TrailRenderer::OnDisable() {
    Clear();
    world().System<RendererSet>().Remove(*this);
}

// Points lie oldest first, since new ones join at the back and only the back one's time is
// renewed, so expiry can stop at the first young point. With `time` at 0 every stored point
// expires on the next update.
void TrailRenderer::LateUpdate() {
    const double now = world().time();
    while (!points_.empty() && now - points_.front().time >= time)
        points_.pop_front();
    // Expiry has already run, so a trail that stopped emitting still shortens and fades out.
    if (!emitting)
        return;
    // The distance is measured from the last stored point, whose position stays put, so slow
    // movement adds up: at 0.04 a frame and a minimum of 0.1, the third frame (0.12) adds a point.
    const Vec3 p = gameObject().position();
    if (points_.empty() || glm::distance(points_.back().position, p) >= minVertexDistance)
        points_.push_back({p, now});
    else
        points_.back().time = now;  // the head stays fresh while the object rests
}

void TrailRenderer::Reflect(TypeBuilder<TrailRenderer>& t) {
    t.Field("emitting", &TrailRenderer::emitting);
    t.Field("time", &TrailRenderer::time);
    t.Field("width", &TrailRenderer::width);
    t.Field("color", &TrailRenderer::color);
    t.Field("minVertexDistance", &TrailRenderer::minVertexDistance);
    t.Method("Clear", &TrailRenderer::Clear);
}
TW_REGISTER_COMPONENT(TrailRenderer)

}  // namespace tw
