// Turns a trigger volume's contact notices into scene-bindable events, so level data can
// react to something entering a volume without a component of its own.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"

namespace tw {

class TriggerRelay : public Component {
public:
    /// Only colliders on objects with this tag count; empty: any collider.
    std::string filterTag;
    Event OnEnter;
    Event OnExit;

    /// Notices that passed the filter since creation.
    int enterCount() const { return enterCount_; }
    int exitCount() const { return exitCount_; }

    static void Reflect(TypeBuilder<TriggerRelay>& t);

protected:
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    bool Passes(const Collider& other) const;
    int enterCount_ = 0;
    int exitCount_ = 0;
};

}  // namespace tw
