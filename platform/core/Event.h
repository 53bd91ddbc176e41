// A scene-bindable event: an ordered list of parameterless listeners, invoked synchronously
// in the order they were added. Listeners from scene data name a component and one of its
// registered methods; listeners added by code return a handle, and code removes only what
// it added.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace tw {

class Component;

class Event {
public:
    using Handle = uint64_t;

    /// Adds a code listener; keep the handle to remove it again.
    Handle AddListener(std::function<void()> fn) {
        const Handle h = nextHandle_++;
        listeners_.push_back({h, std::move(fn), {}, nullptr, {}});
        return h;
    }
    /// Removes one listener added by code; scene listeners stay.
    void RemoveListener(Handle h) {
        std::erase_if(listeners_,
                      [&](const Listener& l) { return l.handle == h && !l.persistent(); });
    }
    /// Removes every listener added by code; scene listeners stay.
    void RemoveAllListeners() {
        std::erase_if(listeners_, [](const Listener& l) { return !l.persistent(); });
    }
    /// Adds a listener bound in scene data: `method` of `target`, skipped once it is gone.
    void AddPersistent(Ref<Component> target, std::function<void(Component&)> method,
                       std::string label) {
        listeners_.push_back(
            {nextHandle_++, {}, std::move(target), std::move(method), std::move(label)});
    }

    /// Calls every listener in order. Listeners added or removed during the call take effect
    /// from the next call.
    void Invoke() const {
        const auto snapshot = listeners_;
        for (const Listener& l : snapshot) {
            if (l.fn) {
                l.fn();
            } else if (Component* c = l.target.get()) {
                l.method(*c);
            }
        }
    }
    size_t listenerCount() const { return listeners_.size(); }
    size_t persistentCount() const {
        size_t n = 0;
        for (auto& l : listeners_)
            n += l.persistent();
        return n;
    }

private:
    struct Listener {
        Handle handle;
        std::function<void()> fn;
        Ref<Component> target;
        std::function<void(Component&)> method;
        std::string label;  // "Object/Path:Type.Method", for the debug panel
        bool persistent() const { return static_cast<bool>(method); }
    };
    std::vector<Listener> listeners_;
    Handle nextHandle_ = 1;
};

}  // namespace tw
