/*
 * Turns one JSON effect object into the matching alternative of the effect variant: its kind is
 * read first, then a per-kind template emplaces that record and has the context fill it from the
 * same object.
 */
#include "platform/feedback/FeedbackEffect.h"

namespace tw {

namespace {
template <typename R>
Status ReadAs(const Json& j, FeedbackEffect& v, LoadContext& ctx) {
    // Emplaced before reading: references resolved later write into this very record.
    R& r = v.effect.emplace<R>();
    // None of the four records reflects a "kind" field, so the key is named here separately.
    return ctx.ReadRecord(j, r, {"kind"});
}
}  // namespace

Status FieldCodec<FeedbackEffect>::Read(const Json& j, FeedbackEffect& v, LoadContext& ctx) {
    if (!j.is_object())
        return ctx.Fail("expected an effect object such as {\"kind\": \"ScalePunch\", ...}");
    const auto it = j.find("kind");
    const std::string base = ctx.where().field;
    // While the kind is read, errors are located at its own field; the plain location returns
    // before the record's fields are read.
    ctx.where().field = base + ".kind";
    if (it == j.end())
        return ctx.Fail("missing (one of: ScalePunch, ParticleBurst, Sound, Vibration)");
    FeedbackKind kind{};
    if (Status s = FieldCodec<FeedbackKind>::Read(*it, kind, ctx); !s)
        return s;
    ctx.where().field = base;
    switch (kind) {
        case FeedbackKind::ScalePunch:
            return ReadAs<ScalePunchEffect>(j, v, ctx);
        case FeedbackKind::ParticleBurst:
            return ReadAs<ParticleBurstEffect>(j, v, ctx);
        case FeedbackKind::Sound:
            return ReadAs<SoundEffect>(j, v, ctx);
        case FeedbackKind::Vibration:
            return ReadAs<VibrationEffect>(j, v, ctx);
    }
    // Reached only when `kind` holds a value outside the four enumerators, as every case returns.
    return ctx.Fail("unknown effect kind");
}

}  // namespace tw
