#include "game/guidance/GuidanceItemController.h"

#include <cstdio>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/guidance/GuiadanceController.h"
#include "platform/core/World.h"

namespace tw {

void GuidanceItemController::Guide::Reflect(RecordBuilder<Guide>& r) {
    r.Field("ShowUI", &Guide::ShowUI);
    r.Field("RawMaterialCount", &Guide::RawMaterialCount);
    r.Field("materialTypeForShow", &Guide::materialTypeForShow);
    r.Field("DurationNew", &Guide::DurationNew);
    r.Field("RunOneTime", &Guide::RunOneTime);
    r.Field("WaitForStart", &Guide::WaitForStart);
    r.Field("Description", &Guide::Description);
    r.Field("Arrow", &Guide::Arrow);
    r.Field("VirtualCamera", &Guide::VirtualCamera);
    r.Field("OnCompleted", &Guide::OnCompleted);
    r.Field("StayForStep", &Guide::StayForStep);
    r.Field("StepMaterialCount", &Guide::StepMaterialCount);
    r.Field("materialTypeForStep", &Guide::materialTypeForStep);
}

void GuidanceItemController::Reflect(TypeBuilder<GuidanceItemController>& t) {
    t.Field("objectId", &GuidanceItemController::objectId);
    t.Field("guides", &GuidanceItemController::guides);
    t.Field("waitForGrant", &GuidanceItemController::waitForGrant);
    t.Method("ShowGuide", &GuidanceItemController::ShowGuide);
    t.Method("SetKey", &GuidanceItemController::SetKey);
    t.Method("GrantRecorded", &GuidanceItemController::GrantRecorded);
}
TW_REGISTER_COMPONENT(GuidanceItemController)

namespace {

// FNV-1a, 64 bits, from a chosen basis: two bases give the 128 bits a GUID needs.
uint64_t Fnv1a(std::string_view text, uint64_t basis) {
    uint64_t h = basis;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace

std::string GuidanceItemController::IdFromPath(std::string_view path) {
    const std::string key = "guidance:" + std::string(path);
    const uint64_t hi = Fnv1a(key, 0xcbf29ce484222325ull);
    const uint64_t lo = Fnv1a(key, 0x84222325cbf29ce4ull);
    char buf[37];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                  static_cast<unsigned>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xffffffffffffull));
    return buf;
}

void GuidanceItemController::SetKey() {
    // A random id made at every start would never match the one recorded by an earlier
    // run, and a run-once item would come back after each restart. An item the level data
    // leaves without an id therefore gets one from where it sits in the scene.
    if (objectId.empty())
        objectId = IdFromPath(gameObject().Path());
}

std::string GuidanceItemController::CompletionId() const {
    return "guidance-" + (objectId.empty() ? IdFromPath(gameObject().Path()) : objectId);
}

bool GuidanceItemController::RunsOnce() const {
    for (const Guide& g : guides)
        if (g.RunOneTime)
            return true;
    return false;
}

void GuidanceItemController::Awake() {
    SetKey();
}

void GuidanceItemController::OnEnable() {
    for (Guide& g : guides)
        if (g.Arrow)
            g.Arrow->SetActive(false);
}

void GuidanceItemController::ShowGuide() {
    if (guides.empty())
        return;
    if (RunsOnce()) {
        // Queued once per run until it is done, and never again once it is recorded.
        if (showing_)
            return;
        if (const GameDataController* data = GameDataController::Instance.get())
            if (data->IsGuidanceCompleted(CompletionId()))
                return;
    }
    LevelController* level = LevelController::instance.get();
    if (!level || !level->guiadanceController)
        return;
    showing_ = true;
    level->guiadanceController->AddGuideToQueue(*this);
}

void GuidanceItemController::LastGuideDismissed() {
    if (!RunsOnce()) {
        showing_ = false;
        return;
    }
    // What the last guide's OnCompleted granted went to the ledger in this frame, so the
    // game record saved at the end of it holds both the grant and this item as done.
    if (!waitForGrant)
        RecordDone();
}

void GuidanceItemController::GrantRecorded() {
    if (RunsOnce())
        RecordDone();
}

void GuidanceItemController::RecordDone() {
    showing_ = false;
    if (GameDataController* data = GameDataController::Instance.get())
        data->CheckGuidanceAndMarkCompleted(CompletionId());
}

}  // namespace tw
