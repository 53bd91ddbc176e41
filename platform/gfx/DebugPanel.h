// The developer's panel drawn over the game (hidden by default; F1 or the backquote key
// toggles it in a window). Game code adds sections that write lines of text each time the
// panel is drawn; nothing here needs a window or ImGui, so headless runs and tests use the
// same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace tw {

/// Where a section writes its lines: the window's panel, or a test's recorder.
class DebugWriter {
public:
    virtual ~DebugWriter() = default;
    /// One line, printf-style.
    void Text(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// One line as it is.
    virtual void Line(std::string_view text) = 0;
    /// Starts a section; false when the section is folded and its lines are not wanted.
    virtual bool BeginSection(std::string_view name) = 0;
};

class DebugPanel : public WorldSystem {
public:
    using Handle = uint64_t;
    using SectionFn = std::function<void(DebugWriter&)>;

    explicit DebugPanel(World&) {}

    /// Adds a section drawn after those added before it. With an `owner`, the section goes
    /// away by itself once the owner is removed (a component can pass `this`).
    Handle AddSection(std::string name, SectionFn draw, const Referable* owner = nullptr);
    /// Removes a section added by AddSection; unknown handles are ignored.
    void RemoveSection(Handle handle);

    bool visible() const { return visible_; }
    void Show() { visible_ = true; }
    void Hide() { visible_ = false; }
    void Toggle() { visible_ = !visible_; }

    /// Writes every live section, in order, whether or not the panel is visible.
    void Write(DebugWriter& out);
    size_t sectionCount() const { return sections_.size(); }

private:
    struct Section {
        Handle handle;
        std::string name;
        SectionFn draw;
        bool owned;
        std::shared_ptr<LifeToken> owner;
    };
    std::vector<Section> sections_;
    Handle next_ = 1;
    bool visible_ = false;
};

}  // namespace tw
