/*
 * Keeps an ordered list of named text sections and runs their callbacks against a writer on
 * demand. Sections leave by handle, or when their owner's life token reports it dead, which is
 * checked at the start of each write.
 */
#include "platform/gfx/DebugPanel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace tw {

void DebugWriter::Text(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the untruncated length, so it is capped at what the buffer holds: a line
    // of 600 characters is written as its first 511.
    Line(std::string_view(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1)));
}

DebugPanel::Handle DebugPanel::AddSection(std::string name, SectionFn draw,
                                          const Referable* owner) {
    const Handle h = next_++;
    // Ownership is stored as its own flag, so a section without an owner is kept and its null
    // token is never read.
    sections_.push_back(
        {h, std::move(name), std::move(draw), owner != nullptr, owner ? owner->Life() : nullptr});
    return h;
}

void DebugPanel::RemoveSection(Handle handle) {
    std::erase_if(sections_, [&](const Section& s) { return s.handle == handle; });
}

void DebugPanel::Write(DebugWriter& out) {
    std::erase_if(sections_, [](const Section& s) { return s.owned && !s.owner->alive; });
    // A section may add or remove sections while it writes; walk a snapshot of handles.
    std::vector<Handle> order;
    for (auto& s : sections_)
        order.push_back(s.handle);
    for (Handle h : order) {
        // Looked up afresh for each handle: a section removed by an earlier callback is skipped,
        // and one added meanwhile waits for the next write.
        auto it = std::find_if(sections_.begin(), sections_.end(),
                               [&](const Section& s) { return s.handle == h; });
        if (it == sections_.end())
            continue;
        SectionFn draw = it->draw;  // the vector may grow while `draw` runs
        if (out.BeginSection(it->name))
            draw(out);
    }
}

}  // namespace tw
