// A one-off effect copied from a template (the dust of a shovel hit): plays the feedback set
// on its own object when it starts and removes itself after `lifetime`, so the copies that a
// dig leaves behind do not pile up.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class SpawnedEffect : public Component {
public:
    /// Seconds from the first frame to removal.
    float lifetime = 1;

    static void Reflect(TypeBuilder<SpawnedEffect>& t);

protected:
    void Start() override;
};

}  // namespace tw
