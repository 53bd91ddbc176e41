/*
 * Turns script text into a list of timed input events, all or nothing: the first bad line ends the
 * reading with an error that names it. Load reads the file under a size cap and passes its text to
 * Parse. Parse cuts the text into lines and the lines into words, checks frame order and the
 * pairing of presses with releases, and appends events in the order of the lines.
 */
#include "platform/input/InputScript.h"

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/core/FloatChars.h"
#include "platform/core/MessageText.h"
#include "platform/storage/DataFolder.h"

namespace tw {

namespace {

// A script is a few thousand lines; this is far past any a test or a player records.
constexpr size_t kMaxScriptBytes = 4u << 20;

// A word of the script as a message shows it: quoted, escaped, cut short.
std::string Shown(std::string_view token) {
    return QuoteText(token, 32, '\'');
}

// The returned views point into the script text, so they are valid only as long as it is. A '#'
// ends a word even with no blank before it: "5 up#x" gives "5" and "up".
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#')
            ++i;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool ParseFrame(std::string_view s, uint64_t& out) {
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole word has to be consumed, so "12x" fails because parsing stops at the x; a number
    // too large for 64 bits fails through the error code.
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

bool ParseCoordinate(std::string_view s, float& out) {
    const auto r = FloatFromChars(s.data(), s.data() + s.size(), out);
    // The finite check matters for NaN: the negative test in Parse would let it through, since NaN
    // < 0 is false.
    return r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// Pairing state while reading, so a release without a press (or a press of a held pointer or
// key) is reported at its line instead of being dropped quietly by Input at run time.
struct Held {
    int pointerSince = 0;  // line of the down that holds the pointer, 0 when up
    // Indexed by key value, with the same meaning as pointerSince. Line numbers start at 1, which
    // leaves 0 free to mean up.
    std::array<int, kKeyCount> keySince{};
};

}  // namespace

Result<InputScript> InputScript::Parse(std::string_view text, std::string_view fileName) {
    InputScript script;
    Held held;
    uint64_t lastFrame = 0;
    int lastFrameLine = 0;
    int lineNo = 0;
    size_t pos = 0;
    // With <=, text that is empty or ends in a newline yields one last empty line, which is
    // skipped. For "1 up\n" (5 characters) pos goes 0, 5, 6, and 6 ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Tokens splits only at blanks and tabs, so the '\r' of a Windows line ending would
        // otherwise stick to the last word and make "up" an unknown event.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        auto fail = [&](const std::string& what) -> Result<InputScript> {
            return Error{
                OneLine(std::string(fileName) + ":" + std::to_string(lineNo) + ": " + what)};
        };
        const auto tok = Tokens(line);
        if (tok.empty())
            continue;

        InputEvent ev;
        ev.line = lineNo;
        if (!ParseFrame(tok[0], ev.frame) || ev.frame == 0)
            return fail("expected a frame number (a whole number from 1) first, got " +
                        Shown(tok[0]));
        // Equal frames pass, so several lines can feed one frame in their written order.
        // InputScriptPlayer stops at the first event that is still ahead, so an earlier frame
        // listed after a later one would be fed late.
        if (ev.frame < lastFrame)
            return fail("frame " + std::to_string(ev.frame) + " comes before frame " +
                        std::to_string(lastFrame) + " of line " + std::to_string(lastFrameLine) +
                        "; frames must not decrease");
        if (tok.size() < 2)
            return fail("expected an event after the frame (down, move, up, key, keydown, keyup)");

        const std::string_view verb = tok[1];
        size_t argc = 0;
        if (verb == "down" || verb == "move") {
            argc = 2;
            if (tok.size() < 4)
                return fail(std::string(verb) + " needs X and Y in pixels");
            if (!ParseCoordinate(tok[2], ev.position.x) || !ParseCoordinate(tok[3], ev.position.y))
                return fail(std::string(verb) + ": X and Y must be numbers, got " +
                            Shown(std::string(tok[2]) + " " + std::string(tok[3])));
            if (ev.position.x < 0 || ev.position.y < 0)
                return fail(std::string(verb) +
                            ": X and Y are pixels from the bottom-left and cannot be negative");
            if (verb == "down") {
                if (held.pointerSince)
                    return fail("down while the pointer is already down (since line " +
                                std::to_string(held.pointerSince) + ")");
                held.pointerSince = lineNo;
                ev.kind = InputEvent::Kind::Down;
            } else {
                ev.kind = InputEvent::Kind::Move;
            }
            script.events_.push_back(ev);
        } else if (verb == "up") {
            if (!held.pointerSince)
                return fail("up while the pointer is not down");
            held.pointerSince = 0;
            ev.kind = InputEvent::Kind::Up;
            script.events_.push_back(ev);
        } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
            argc = 1;
            if (tok.size() < 3)
                return fail(std::string(verb) + " needs a key name (space, escape, q, f1, ...)");
            const auto key = KeyFromName(tok[2]);
            if (!key)
                return fail("unknown key " + Shown(tok[2]));
            ev.key = *key;
            // A reference into the pairing state: the assignments below change what later lines
            // are checked against.
            int& since = held.keySince[static_cast<size_t>(*key)];
            if (verb == "keyup") {
                if (!since)
                    return fail("keyup " + std::string(KeyName(*key)) + " while the key is up");
                since = 0;
                ev.kind = InputEvent::Kind::KeyUp;
                script.events_.push_back(ev);
            } else {
                if (since)
                    return fail(std::string(verb) + " " + std::string(KeyName(*key)) +
                                " while the key is already down (since line " +
                                std::to_string(since) + ")");
                ev.kind = InputEvent::Kind::KeyDown;
                script.events_.push_back(ev);
                // The same event is appended twice with only its kind changed: "7 key q" gives
                // KeyDown and KeyUp, both at frame 7. The key's slot stays 0, so the next line may
                // press it again.
                if (verb == "key") {
                    ev.kind = InputEvent::Kind::KeyUp;
                    script.events_.push_back(ev);
                } else {
                    since = lineNo;
                }
            }
        } else {
            return fail("unknown event " + Shown(verb) +
                        " (one of: down, move, up, key, keydown, keyup)");
        }
        // argc counts the words the event itself takes, so the first surplus one is at 2 + argc:
        // in "5 down 10 20 30" that is tok[4], "30". The event is already in the list by now, but
        // failing discards the whole script.
        if (tok.size() > 2 + argc)
            return fail("unexpected " + Shown(tok[2 + argc]) + " after the event");
        lastFrame = ev.frame;
        lastFrameLine = lineNo;
    }
    return script;
}

Result<InputScript> InputScript::Load(const std::filesystem::path& file) {
    std::error_code ec;
    // symlink_status looks at a link itself, so a dangling link passes this test and is left to
    // the read below. A failed query counts as not existing and does not throw.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return Error{OneLine(file.string() + ": cannot open the input script")};
    // A device (/dev/zero), a FIFO or a folder is refused before anything is read.
    auto bytes = ReadWholeFile(file, kMaxScriptBytes);
    if (!bytes)
        return Error{OneLine(bytes.error() + " (the input script)")};
    // The view borrows the buffer, which lives until Load returns; events hold plain values, so
    // the parsed script does not depend on it.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return Parse(text, file.string());
}

}  // namespace tw
