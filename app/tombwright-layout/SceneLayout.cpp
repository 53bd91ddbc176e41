/*
 * Loads one scene both as ordered JSON and as live objects in a World, runs the platform editors
 * on the live side, and copies the resulting keys, indexes, names and tile looks back into the
 * JSON. Mapper ties the two sides together by position, so it has to run while the live tree still
 * has the names and shape the file describes. The edited JSON is then compared with a copy taken
 * right after parsing, and the value bounds found by SpanScanner let Write reuse the original text
 * wherever the two agree. Run hands the new text back in an Outcome and leaves storing it to the
 * caller.
 */
#include "app/tombwright-layout/SceneLayout.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "game/world/EditTime.h"
#include "game/world/PlatformController.h"
#include "game/world/PlatformsEditor.h"
#include "game/world/UnlockableController.h"
#include "platform/scene/Assets.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneLoader.h"
#include "platform/storage/DataFolder.h"

namespace tw::layout {

namespace {

using OJson = nlohmann::ordered_json;

// Scene files are hand-edited level data; anything far larger is not one.
constexpr size_t kMaxSceneBytes = 16u << 20;
// Objects nest a few levels deep in real scenes; a file nesting deeper is refused rather
// than walked.
constexpr int kMaxDepth = 64;
// Format keeps the indent plus the one-line text below this; the key in front of a member's value
// is not counted.
constexpr size_t kLineWidth = 100;

// Whole floats lose their fraction: 90.0 is written as 90 and -0.0 as 0, while 0.5 goes through
// dump. The 1e15 bound keeps %.0f inside the buffer and inside the range where a double holds
// every whole number exactly.
std::string Number(const OJson& j) {
    if (j.is_number_float()) {
        const double v = j.get<double>();
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.0f", v);
            return std::string(buf) == "-0" ? "0" : buf;
        }
    }
    return j.dump();
}

bool Scalar(const OJson& j) {
    return !j.is_object() && !j.is_array();
}

// Scene text in the project's compact style: two-space indents, number arrays and small
// objects on one line, keys in the order the file had them.
std::string Format(const OJson& j, int indent) {
    const std::string pad(static_cast<size_t>(indent) * 2, ' ');
    if (j.is_number())
        return Number(j);
    if (Scalar(j))
        return j.dump();
    if (j.empty())
        return j.is_object() ? "{}" : "[]";
    std::vector<std::string> parts;
    bool multiLine = false;
    // Starts true for arrays and is cleared by the first element that is not a number, so an array
    // of numbers alone stays on one line however long it is.
    bool numbers = j.is_array();
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string v = Format(*it, indent + 1);
        // A child that broke over several lines forces its parent to break too.
        multiLine |= v.find('\n') != std::string::npos;
        numbers &= it->is_number();
        // The key goes through dump as a JSON string so that quotes and backslashes in it are
        // escaped.
        parts.push_back(j.is_object() ? OJson(it.key()).dump() + ": " + v : v);
    }
    const char open = j.is_object() ? '{' : '[';
    const char close = j.is_object() ? '}' : ']';
    std::string one(1, open);
    for (size_t i = 0; i < parts.size(); ++i)
        one += (i ? ", " : "") + parts[i];
    one += close;
    // At indent 2 the pad is 4 characters, so a one-line text of 95 characters is kept and one of
    // 96 is broken up.
    if (numbers || (!multiLine && pad.size() + one.size() < kLineWidth))
        return one;
    std::string out(1, open);
    out += "\n";
    for (size_t i = 0; i < parts.size(); ++i)
        out += pad + "  " + parts[i] + (i + 1 < parts.size() ? ",\n" : "\n");
    return out + pad + close;
}

// Where each value of a scene file's text lies, members and elements in file order, so the
// pass can write back a value it left alone exactly as the designer typed it.
struct Span {
    // Offsets into the text: begin is the value's first character, end is one past its last, and
    // whitespace around the value is left out.
    size_t begin = 0;
    size_t end = 0;
    // One entry per member or element, covering the value without its key; scalars and empty
    // containers have none.
    std::vector<Span> items;
};

// Scans text nlohmann has already parsed, so it only needs to find the bounds of values;
// false (no spans, everything formatted afresh) for anything it does not follow.
class SpanScanner {
public:
    explicit SpanScanner(const std::string& text) : s_(text) {}

    // Records one value and leaves i_ just past it. Container calls back here for each member, so
    // the depth limit also bounds the recursion.
    bool Value(Span& out, int depth) {
        if (depth > kMaxDepth)
            return false;
        Space();
        out.begin = i_;
        if (i_ >= s_.size())
            return false;
        const char c = s_[i_];
        if (c == '"') {
            if (!String())
                return false;
        } else if (c == '{' || c == '[') {
            if (!Container(out, c == '{' ? '}' : ']', depth))
                return false;
        } else {
            // A number, true, false or null runs up to the next whitespace, comma or closing
            // bracket. Its spelling is not checked, since the parser has already accepted it.
            while (i_ < s_.size() && !IsSpace(s_[i_]) && s_[i_] != ',' && s_[i_] != ']' &&
                   s_[i_] != '}')
                ++i_;
        }
        out.end = i_;
        // An empty range means there was no value where one was expected, for example directly
        // before a comma.
        return out.end > out.begin;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void Space() {
        while (i_ < s_.size() && IsSpace(s_[i_]))
            ++i_;
    }
    bool At(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool String() {
        for (++i_; i_ < s_.size(); ++i_) {
            if (s_[i_] == '\\')
                ++i_;
            else if (s_[i_] == '"')
                return ++i_, true;
        }
        return false;
    }
    // Expects i_ on the opening bracket. The closing one passed in also decides whether keys are
    // read before the values.
    bool Container(Span& out, char close, int depth) {
        const bool object = close == '}';
        ++i_;
        Space();
        if (At(close))
            return ++i_, true;
        for (;;) {
            if (object) {
                // The key is stepped over without being recorded, so items stay lined up with the
                // parsed members by position.
                Space();
                if (!At('"') || !String())
                    return false;
                Space();
                if (!At(':'))
                    return false;
                ++i_;
            }
            // The reference into items stays good during the call, because the recursion appends
            // only to the new child's own list.
            if (!Value(out.items.emplace_back(), depth + 1))
                return false;
            Space();
            if (At(','))
                ++i_;
            else if (At(close))
                return ++i_, true;
            else
                return false;
        }
    }

    // Held by reference, so the text has to outlive the scanner.
    const std::string& s_;
    size_t i_ = 0;
};

// The pass's result in the file's own text as far as it goes: a value the pass left alone
// keeps its text, a changed object or list the file spread over several lines keeps that
// shape, and only what is new or was one line is written afresh. Designers edit the scene
// files by hand in parallel; a run that reflowed untouched lines would conflict with them.
std::string Write(const OJson& now, const OJson* was, const Span* span, const std::string& text,
                  int indent) {
    // No counterpart in the old document, or no usable spans, means there is no text to reuse from
    // here down.
    if (!was || !span)
        return Format(now, indent);
    // Equality covers the whole subtree, so everything inside is copied with its own spacing.
    // Numbers compare by value, so 90 against 90.0 also keeps what was typed.
    if (*was == now)
        return text.substr(span->begin, span->end - span->begin);
    const bool sameKind =
        (now.is_object() && was->is_object()) || (now.is_array() && was->is_array());
    // When no line break follows at all, find returns npos, which is larger than any end, so the
    // value counts as written on one line.
    const bool spread = text.find('\n', span->begin) < span->end;
    // Reusing the shape needs one span per old member. A key repeated in the text gives two spans
    // but a single parsed member; the positions would then no longer match, so the value is
    // formatted afresh.
    if (!sameKind || !spread || now.empty() || span->items.size() != was->size())
        return Format(now, indent);
    // Members sit one level deeper than the brackets: at indent 1 they get 4 spaces and the
    // closing bracket gets 2.
    const std::string pad(static_cast<size_t>(indent) * 2 + 2, ' ');
    std::string out = now.is_object() ? "{\n" : "[\n";
    size_t i = 0;
    for (auto it = now.begin(); it != now.end(); ++it, ++i) {
        const OJson* before = nullptr;
        const Span* where = nullptr;
        if (now.is_object()) {
            // Members are matched by key, not by place. The ordered JSON keeps the file's order,
            // so the old member's distance from the start is also its index in the spans: the
            // third old member uses items[2]. A new key leaves both pointers null and is formatted
            // afresh.
            if (auto old = was->find(it.key()); old != was->end()) {
                before = &*old;
                where = &span->items[static_cast<size_t>(std::distance(was->begin(), old))];
            }
            out += pad + OJson(it.key()).dump() + ": ";
        } else {
            // Elements are matched by index, so inserting one at the front makes the later ones
            // compare against their old neighbours; those past the old length are new.
            if (i < was->size()) {
                before = &(*was)[i];
                where = &span->items[i];
            }
            out += pad;
        }
        // A changed value deep in the file rewrites only the path down to it, as each level
        // recurses and copies its equal siblings.
        out += Write(*it, before, where, text, indent + 1);
        out += i + 1 < now.size() ? ",\n" : "\n";
    }
    return out + std::string(static_cast<size_t>(indent) * 2, ' ') + (now.is_object() ? "}" : "]");
}

// How many children a template's own tree gives the object built from it (the instance's
// additions come after them).
Result<size_t> TemplateChildCount(World& world, const std::string& path, int depth) {
    // Also ends the recursion for a template that builds on itself.
    if (depth > kMaxDepth)
        return Error{path + ": templates nested too deep"};
    auto json = world.assets().ReadJson(path + ".json");
    if (!json)
        return Error{json.error()};
    const Json& t = json.value().contains("template") ? json.value()["template"] : Json();
    size_t n = 0;
    // A template built on another starts with that one's children: a base with 2 and 3 of its own
    // gives 5.
    if (t.contains("template") && t["template"].is_string()) {
        auto inner = TemplateChildCount(world, t["template"].get<std::string>(), depth + 1);
        if (!inner)
            return inner;
        n = inner.value();
    }
    if (t.contains("children") && t["children"].is_array())
        n += t["children"].size();
    return n;
}

// Used for a root that has no name of its own in the file; falls back to GameObject when the
// template's entry has none either.
Result<std::string> TemplateName(World& world, const std::string& path) {
    auto json = world.assets().ReadJson(path + ".json");
    if (!json)
        return Error{json.error()};
    const Json& t = json.value()["template"];
    return t.contains("name") && t["name"].is_string() ? t["name"].get<std::string>()
                                                       : std::string("GameObject");
}

// Pairs live objects with the JSON nodes they were built from. It owns neither side. Objects that
// come out of a template get no entry, and Run relies on that to tell which objects the scene file
// can hold values for.
struct Mapper {
    World& world;
    const std::string& file;
    std::map<GameObject*, OJson*> nodeOf;

    // Walks both trees in step. Recording the pair comes before the check for children, so leaf
    // objects are mapped as well.
    Status Map(OJson& j, GameObject& o, int depth) {
        if (depth > kMaxDepth)
            return Error{file + ": " + o.Path() + ": objects nested too deep"};
        nodeOf[&o] = &j;
        if (!j.contains("children") || !j["children"].is_array())
            return {};
        OJson& kids = j["children"];
        size_t first = 0;
        if (j.contains("template") && j["template"].is_string()) {
            auto n = TemplateChildCount(world, j["template"].get<std::string>(), 0);
            if (!n)
                return Error{n.error()};
            // The file's children follow the template's: if the template brings 2, the file's
            // first child is live child 2.
            first = n.value();
        }
        // Guards the GetChild calls below against running past the end. Extra live children are
        // accepted and simply stay unmapped.
        if (first + kids.size() > o.childCount())
            return Error{file + ": " + o.Path() + ": children do not match the file"};
        for (size_t i = 0; i < kids.size(); ++i)
            if (Status s = Map(kids[i], o.GetChild(first + i), depth + 1); !s)
                return s;
        return {};
    }
};

// The entry of the node that holds `type`'s fields: its own component entry, or the
// instance's "set" block for a component that comes with the template.
OJson& FieldsOf(OJson& node, const std::string& type) {
    // The first component entry of the type wins, so a second one of the same type on the same
    // object is not reached.
    if (node.contains("components") && node["components"].is_array())
        for (OJson& c : node["components"])
            if (c.is_object() && c.value("type", "") == type)
                return c;
    // Indexing creates "set" and the type's entry when they are missing, so calling this can
    // already change the document.
    return node["set"][type];
}

// Leaves out model, yaw and walls when nothing is chosen, and the road fields when there is no
// road. Run compares the result whole with the stored look, so a field added here makes looks
// stored without it count as stale.
OJson LookJson(const PlatformController::Look& look) {
    OJson j;
    j["chosen"] = look.chosen;
    if (look.chosen) {
        j["model"] = std::string(EnumName(look.model));
        j["yaw"] = look.yaw;
        j["walls"] = look.walls;
    }
    if (!look.road.empty()) {
        j["road"] = look.road;
        j["roadCenter"] = {look.roadCenter.x, look.roadCenter.y, look.roadCenter.z};
    }
    return j;
}

// A stored look in one line for --check: "Closed2 yaw 90, walls back left, road RoadEnd ...".
std::string Describe(const OJson& look) {
    // Stored looks come from a hand-edited file, so one that is not an object is shown as raw
    // JSON.
    if (!look.is_object())
        return look.dump();
    std::string s = look.value("chosen", false) ? look.value("model", std::string("?")) + " yaw " +
                                                      Number(look.value("yaw", OJson(0)))
                                                : std::string("no model");
    // A missing list adds nothing, while an empty one is spelled out: "walls": [] gives ", walls
    // none".
    auto list = [&](const char* key, const char* label) {
        if (!look.contains(key) || !look[key].is_array())
            return;
        s += std::string(", ") + label;
        if (look[key].empty())
            s += " none";
        for (const OJson& e : look[key]) {
            s += ' ';
            s += e.is_string() ? e.get<std::string>() : e.dump();
        }
    };
    list("walls", "walls");
    list("road", "road");
    // A center of [1, 0, 2.5] adds " at 1 0 2.5".
    if (look.contains("roadCenter") && look["roadCenter"].is_array()) {
        s += " at";
        for (const OJson& e : look["roadCenter"]) {
            s += ' ';
            s += Number(e);
        }
    }
    return s;
}

// Replaces old object paths in string values. With /A/B renamed to /A/C, "/A/B/D" becomes
// "/A/C/D", while "/A/BC" stays, because the character after the match has to be a slash. The
// renames must come sorted longest first.
void RewritePaths(OJson& j, const std::vector<std::pair<std::string, std::string>>& renames,
                  int depth) {
    if (depth > kMaxDepth)
        return;
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s.empty() || s[0] != '/')
            return;
        // Longest old path first: a renamed child inside a renamed parent wins.
        for (const auto& [from, to] : renames)
            if (s == from || (s.size() > from.size() && s.compare(0, from.size(), from) == 0 &&
                              s[from.size()] == '/')) {
                // Stopping after one replacement keeps the new path from being matched again, so
                // two objects that swap names both come out right.
                j = to + s.substr(from.size());
                return;
            }
        return;
    }
    if (j.is_object()) {
        // Values under these three keys are passed over at every level, even if they start with a
        // slash.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "name" && it.key() != "template" && it.key() != "type")
                RewritePaths(*it, renames, depth + 1);
    } else if (j.is_array()) {
        for (OJson& e : j)
            RewritePaths(e, renames, depth + 1);
    }
}

// A data folder that exists only for the pass: nothing the scene's components do at load
// can reach the player's save files.
struct ScratchFolder {
    // Empty when no folder could be made; Run checks for that before it builds the World.
    std::filesystem::path path;
    ScratchFolder() {
        std::error_code ec;
        const auto base = std::filesystem::temp_directory_path(ec);
        // create_directory returns false for a name already taken as well as for an error, so
        // either way the next number is tried.
        for (int i = 0; i < 1000 && path.empty(); ++i) {
            auto p = base /
                     ("tombwright-layout-" + std::to_string(::getpid()) + "-" + std::to_string(i));
            if (std::filesystem::create_directory(p, ec))
                path = p;
        }
    }
    // Uses the error_code form so that a failed removal does not throw out of the destructor.
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

Result<Outcome> Run(const std::filesystem::path& assets, const std::string& scene) {
    // Checked first because the name becomes part of a file path right below.
    if (!IsSafeSceneName(scene))
        return Error{"\"" + scene + "\" is not a scene name (letters, digits, '_', '-', '/')"};
    const std::filesystem::path file = assets / "scenes" / (scene + ".json");
    const std::string fileName = file.string();
    auto bytes = ReadWholeFile(file, kMaxSceneBytes);
    if (!bytes)
        return Error{fileName + ": " + bytes.error()};
    const std::string original(bytes.value().begin(), bytes.value().end());
    // Parsing with exceptions off returns a discarded value for bad JSON, which the next check
    // turns into an error.
    OJson doc = OJson::parse(original, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("objects") ||
        !doc["objects"].is_array())
        return Error{fileName + ": (file): not a scene ({\"objects\": [...]})"};

    // The baseline for Write; it has to be copied before anything edits doc, or changes would look
    // like untouched values.
    const OJson before = doc;

    // Declared before the World and so destroyed after it, which keeps the folder in place while
    // the World shuts down.
    ScratchFolder scratch;
    if (scratch.path.empty())
        return Error{"no scratch folder for the pass in the temporary folder"};
    WorldSettings settings;
    settings.assetRoot = assets;
    settings.dataRoot = scratch.path;
    World world(settings);
    world.System<EditTime>();
    if (Status s = world.LoadSceneNow(scene); !s)
        return Error{s.error()};

    // The file's roots in order, each matched to the first unclaimed live root of its name
    // (objects that survive scene changes are listed apart, but keep their order).
    Mapper mapper{world, fileName, {}};
    // Keeps two roots with the same name apart: the first in the file takes the first live one,
    // the second takes the next.
    std::set<GameObject*> claimed;
    const std::vector<GameObject*> roots = world.Roots();
    for (OJson& j : doc["objects"]) {
        std::string name = "GameObject";
        if (j.contains("name") && j["name"].is_string()) {
            name = j["name"].get<std::string>();
        } else if (j.contains("template") && j["template"].is_string()) {
            auto n = TemplateName(world, j["template"].get<std::string>());
            if (!n)
                return Error{n.error()};
            name = n.value();
        }
        GameObject* match = nullptr;
        for (GameObject* r : roots)
            if (!claimed.count(r) && r->name == name) {
                match = r;
                break;
            }
        if (!match)
            return Error{fileName + ": /" + name + ": object not found after loading"};
        claimed.insert(match);
        if (Status s = mapper.Map(j, *match, 0); !s)
            return Error{s.error()};
    }

    // Taken before SetPlatforms, which can rename objects; the reports and the path rewriting both
    // need the names the file uses.
    std::map<GameObject*, std::string> oldPaths;
    for (auto& [o, node] : mapper.nodeOf)
        oldPaths[o] = o->Path();
    std::vector<PlatformsEditor*> editors = world.FindObjectsOfType<PlatformsEditor>(true);
    if (editors.empty())
        return Error{fileName + ": no object carries a PlatformsEditor; nothing to lay out"};
    std::vector<UnlockableController*> unlockables;
    for (PlatformsEditor* e : editors)
        for (UnlockableController* u :
             e->gameObject().GetComponentsInChildren<UnlockableController>(true))
            unlockables.push_back(u);
    std::map<UnlockableController*, std::string> oldKeys;
    for (UnlockableController* u : unlockables)
        oldKeys[u] = u->unlockKey;

    // Everything gathered above is the old state and everything read below is the new one, so no
    // snapshot may move past this loop.
    for (PlatformsEditor* e : editors)
        e->SetPlatforms();

    Outcome out;
    for (UnlockableController* u : unlockables) {
        GameObject* o = &u->gameObject();
        // An unlockable from inside a template has no recorded old path, so its current one is
        // reported.
        if (oldKeys[u] != u->unlockKey)
            out.keyChanges.push_back(
                {oldPaths.count(o) ? oldPaths[o] : o->Path(), oldKeys[u], u->unlockKey});
        const auto it = mapper.nodeOf.find(o);
        if (it == mapper.nodeOf.end()) {
            std::fprintf(stderr,
                         "%s: %s: an unlockable inside a template cannot take its key from the "
                         "scene file; give it its own object in the scene\n",
                         fileName.c_str(), o->Path().c_str());
            continue;
        }
        OJson& fields =
            FieldsOf(*it->second, std::string(ComponentRegistry::Instance().NameOf(*u)));
        // Stored even when the key is the same, which brings index and objectId up to date. Equal
        // values leave the document equal to the baseline, and their text is kept.
        fields["unlockKey"] = u->unlockKey;
        fields["index"] = u->index;
        fields["objectId"] = u->objectId;
    }
    for (PlatformsEditor* e : editors)
        for (PlatformController* tile : e->sortedPlatforms) {
            // Tiles that come out of a template have no node in the file, so their look is neither
            // compared nor stored.
            const auto it = mapper.nodeOf.find(&tile->gameObject());
            if (it == mapper.nodeOf.end())
                continue;
            OJson& fields = FieldsOf(*it->second, "PlatformController");
            OJson look = LookJson(tile->CurrentLook());
            // The stored look has to be described before it is overwritten below.
            if (!fields.contains("look") || fields["look"] != look)
                out.staleLooks.push_back(
                    {oldPaths[&tile->gameObject()],
                     fields.contains("look") ? Describe(fields["look"]) : std::string("(none)"),
                     Describe(look)});
            fields["look"] = std::move(look);
        }

    std::vector<std::pair<std::string, std::string>> renames;
    for (auto& [o, node] : mapper.nodeOf) {
        const std::string now = o->Path();
        if (now == oldPaths[o])
            continue;
        renames.emplace_back(oldPaths[o], now);
        // A path also changes when only a parent was renamed. If /Isle becomes /Isle1, its child
        // /Isle/T is listed as a rename too, but only the parent gets a new name. A node without a
        // name gets one here once its path changes.
        if (o->name != node->value("name", std::string()))
            (*node)["name"] = o->name;
    }
    // RewritePaths takes the first match, so /A/B has to come before /A.
    std::sort(renames.begin(), renames.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // Runs over the whole document, so references held anywhere in it follow the renamed objects.
    if (!renames.empty())
        RewritePaths(doc, renames, 0);

    SpanScanner scanner(original);
    Span root;
    // If the scan fails, both pointers are null and the entire document is formatted afresh.
    const bool spans = scanner.Value(root, 0);
    // The root span ends at the closing brace, so the result ends in exactly one newline; a file
    // that ended in none or in two counts as changed.
    out.text = Write(doc, spans ? &before : nullptr, spans ? &root : nullptr, original, 0) + "\n";
    out.changed = out.text != original;
    return out;
}

}  // namespace tw::layout
