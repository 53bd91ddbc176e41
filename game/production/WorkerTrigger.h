// Level-design helper: a trigger volume that raises scene events when the worker walks in
// and, at most every `stayInterval` seconds, while it stays, but only while play is open.
// Lets a scene bind machine entry points (CheckMaterials, GetProducts) to areas the worker
// walks through.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"

namespace tw {

class WorkerTrigger : public Component {
public:
    /// Least seconds between two OnWorkerStay events.
    float stayInterval = 0.25f;
    Event OnWorkerEnter;
    Event OnWorkerStay;
    Event OnWorkerExit;
    /// Game-clock seconds of the last OnWorkerStay.
    float lastStayTime = -1000;

    static void Reflect(TypeBuilder<WorkerTrigger>& t);

protected:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    bool WorkerPlaying(Collider& other) const;
};

}  // namespace tw
