/*
 * Turns the three save records into JSON values and back, and parses JSON text into a bounded
 * tree. Text goes through ParseJsonText, which checks only syntax and depth; the matching FromJson
 * function then checks names, types and ranges with one Checker and fills a record. The ToJson
 * functions write the layout those readers expect, including the ledger and guidance-list
 * bookkeeping. Within a reader, Fields has to pass before a member is fetched by name, because
 * at() throws on a missing key. A failure comes back as one message that leads with the path of
 * the value, and the half-filled record is dropped.
 */
#include "game/state/SaveJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "game/state/SaveFormat.h"
#include "platform/core/FloatChars.h"

namespace tw {
namespace {

using json = nlohmann::ordered_json;

// The position in this table is the numeric value of the GraveState, in both directions: 2 is
// written as "coffinCompleted", and "coffinCompleted" reads back as 2. Reordering the names would
// change the meaning of existing JSON.
constexpr std::string_view kGraveStateNames[] = {"original", "digged", "coffinCompleted",
                                                 "fullyCompleted"};

// Input is the user's: a printed key or value is cut short, so a message stays one line.
constexpr size_t kShownChars = 48;

// Works on bytes, not characters. A newline or tab becomes '?', and a result is at most 48 bytes
// plus the three dots.
std::string Cut(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    if (text.size() > kShownChars) {
        // Back up to a character boundary so the cut never splits a UTF-8 sequence.
        size_t end = kShownChars;
        // With a three-byte character at bytes 47 to 49, text[48] is a continuation byte, so the
        // cut moves back to 47 and drops the character whole. Reading text[end] is in range
        // because the size is above kShownChars here.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        text.resize(end);
        text += "...";
    }
    return text;
}

// A value as a message shows it: scalars as JSON, containers by their kind only, so neither
// a long string nor a deep or wide value makes the message long (or recurses).
std::string Shown(const json& v) {
    if (v.is_object()) {
        return "an object";
    }
    if (v.is_array()) {
        return "an array";
    }
    if (v.is_string()) {
        std::string quoted = "\"";
        quoted.append(Cut(v.get_ref<const std::string&>())).append("\"");
        return quoted;
    }
    // Strings have already returned, which matters because dump throws on a string that is not
    // valid UTF-8. What JSON text can still bring here is null, a boolean or a number.
    return v.dump();
}

// An empty path means the record itself, so a top-level field gets no leading dot: "" and "Keys"
// give "Keys", while "Materials" and "entries" give "Materials.entries". Only the new field is
// cut; the path was built from parts that are already short.
std::string Join(std::string_view path, std::string_view field) {
    std::string name = Cut(std::string(field));
    return path.empty() ? name : std::string(path) + "." + name;
}

std::string Index(std::string_view path, size_t i) {
    return std::string(path) + "[" + std::to_string(i) + "]";
}

// Collects the first failure; every check returns false once one has been seen.
class Checker {
public:
    // Returns false so that a check can end with "return Fail(...)". Later messages are ignored,
    // which lets an outer function add a general message without hiding the precise one from an
    // inner check. An empty path is shown as "record".
    bool Fail(std::string_view path, std::string message) {
        if (error_.empty()) {
            error_ = (path.empty() ? std::string("record") : std::string(path)) + ": " +
                     std::move(message);
        }
        return false;
    }
    // Meaningful only after a check has failed; before that the message is empty.
    Error Failure() const { return Error{error_}; }

    // `j` is an object with exactly the fields listed, "kind" allowed besides them when
    // `kind` is given (and then it must equal `kind`).
    bool Fields(const json& j, std::string_view path, std::initializer_list<std::string_view> names,
                std::string_view kind = {}) {
        if (!j.is_object()) {
            return Fail(path, std::string("expected an object, found ") + j.type_name());
        }
        // Unknown names are looked for before missing ones, so a misspelt "Key" is reported as an
        // unknown field instead of as a missing "Keys".
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            // Since "kind" is not in `names`, leaving it out is accepted; a wrong value is not.
            // With no `kind` argument the key gets no special treatment, which is how ledger
            // entries can have a "kind" member of their own.
            if (!kind.empty() && key == "kind") {
                if (!it->is_string() || it->get_ref<const std::string&>() != kind) {
                    return Fail(Join(path, "kind"),
                                "expected \"" + std::string(kind) + "\", found " + Shown(*it));
                }
                continue;
            }
            bool known = false;
            for (std::string_view n : names) {
                known = known || n == key;
            }
            if (!known) {
                return Fail(Join(path, key), "unknown field");
            }
        }
        // Once this loop passes, at() cannot throw for a listed name; Bool and the named Int32
        // depend on that.
        for (std::string_view n : names) {
            if (!j.contains(n)) {
                return Fail(Join(path, n), "missing field");
            }
        }
        return true;
    }

    // The member must exist, so Fields comes first. Numbers such as 0 and 1 are refused, and `out`
    // is left alone on failure.
    bool Bool(const json& j, std::string_view path, std::string_view name, bool& out) {
        const json& v = j.at(name);
        if (!v.is_boolean()) {
            return Fail(Join(path, name),
                        std::string("expected true or false, found ") + v.type_name());
        }
        out = v.get<bool>();
        return true;
    }

    bool Int32(const json& v, std::string_view path, int32_t& out) {
        // The parser stores non-negative integers as unsigned and negative ones as signed, but
        // is_number_integer is true for both. The unsigned test must come first:
        // 18446744073709551615 read as int64_t would turn into -1 and pass the range check. Here
        // 2147483647 passes and 2147483648 is refused.
        if (v.is_number_unsigned()) {
            const auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
                return Fail(path, Shown(v) + " does not fit a 32-bit integer");
            }
            out = static_cast<int32_t>(u);
            return true;
        }
        if (v.is_number_integer()) {
            const auto i = v.get<int64_t>();
            if (i < std::numeric_limits<int32_t>::min() ||
                i > std::numeric_limits<int32_t>::max()) {
                return Fail(path, Shown(v) + " does not fit a 32-bit integer");
            }
            out = static_cast<int32_t>(i);
            return true;
        }
        // A number that gets here has a fraction or an exponent, such as 3.0 or 1e3, and is
        // refused even when its value is whole. It is printed by value because its type name would
        // only say "number".
        return Fail(path, std::string("expected an integer, found ") +
                              (v.is_number() ? Shown(v) : v.type_name()));
    }

    bool Int32(const json& j, std::string_view path, std::string_view name, int32_t& out) {
        return Int32(j.at(name), Join(path, name), out);
    }

    bool Array(const json& v, std::string_view path) {
        if (!v.is_array()) {
            return Fail(path, std::string("expected an array, found ") + v.type_name());
        }
        return true;
    }

private:
    std::string error_;
};

// A float goes to JSON as its shortest decimal form, so 0.1f reads "0.1" rather than
// "0.10000000149011612".
double FloatForJson(float f) {
    char buf[32];
    // The end passed to FloatToChars is one short of the buffer, which leaves room for the
    // terminator that strtod needs.
    const auto end = FloatToChars(buf, buf + sizeof buf - 1, f).ptr;
    *end = '\0';
    return std::strtod(buf, nullptr);
}

// Inverse of FloatForJson. Rounding the decimal to double and then to float can land one step
// off the float it came from, so the neighbours are tried too; a hand-written value that is no
// float's image rounds to the nearest float.
float FloatFromJson(double d) {
    // The shortest form of the largest float reads back a little above it.
    constexpr float kMax = std::numeric_limits<float>::max();
    // The largest float prints as 3.4028235e38, slightly more than kMax, and converting a double
    // beyond the float range is undefined, so such a value is clamped first. The caller has
    // already refused values that would round to infinity.
    const float f = std::fabs(d) > kMax ? (d > 0 ? kMax : -kMax) : static_cast<float>(d);
    // A candidate is accepted only if FloatForJson gives exactly `d` again, which makes writing
    // and reading a float return the same bits. The plain conversion is tried first, so the
    // neighbours matter only when it misses.
    for (float candidate : {f, std::nextafter(f, INFINITY), std::nextafter(f, -INFINITY)}) {
        if (FloatForJson(candidate) == d) {
            return candidate;
        }
    }
    return f;
}

json LedgerToJson(const MaterialLedger& ledger) {
    // An absent ledger becomes null, while a present ledger with no entries becomes an object with
    // an empty "entries" array. The reader keeps the two apart.
    if (ledger.IsAbsent()) {
        return nullptr;
    }
    json entries = json::array();
    for (const MaterialLedger::Entry& e : ledger) {
        const std::string_view name = MaterialTypeName(e.kind);
        // A kind without a name is written as its number, so the entry is kept instead of being
        // lost.
        json kind = name.empty() ? json(static_cast<int32_t>(e.kind)) : json(name);
        entries.push_back({{"kind", std::move(kind)}, {"count", e.count}});
    }
    return {{"Version", ledger.Version()},
            {"HashSize", ledger.HashSize()},
            {"entries", std::move(entries)}};
}

// Writes `out` only on success. The JSON shape is checked here; Restore then judges the version,
// hash size and entries together, and its error is reported against "Materials".
bool LedgerFromJson(Checker& c, const json& j, MaterialLedger& out) {
    const std::string path = "Materials";
    if (j.is_null()) {
        out = MaterialLedger::Absent();
        return true;
    }
    int32_t version, hashSize;
    if (!c.Fields(j, path, {"Version", "HashSize", "entries"}) ||
        !c.Int32(j, path, "Version", version) || !c.Int32(j, path, "HashSize", hashSize)) {
        return false;
    }
    const json& list = j.at("entries");
    const std::string listPath = Join(path, "entries");
    if (!c.Array(list, listPath)) {
        return false;
    }
    std::vector<MaterialLedger::Entry> entries;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        const std::string at = Index(listPath, i);
        int32_t count;
        if (!c.Fields(e, at, {"kind", "count"}) || !c.Int32(e, at, "count", count)) {
            return false;
        }
        // A name, or the number of a kind this build has no name for (as show prints it).
        const json& kind = e.at("kind");
        std::optional<MaterialType> type;
        // A number is taken as a kind if it fits 32 bits, with or without a name. For 3000000000,
        // Int32 records that it does not fit and `type` stays empty; the Fail below then changes
        // nothing, because the first message is kept. For 1.5 or true, Int32 is not called and the
        // message below is the one shown.
        if (kind.is_string()) {
            type = ParseMaterialType(kind.get_ref<const std::string&>());
        } else if (int32_t value;
                   kind.is_number_integer() && c.Int32(kind, Join(at, "kind"), value)) {
            type = static_cast<MaterialType>(value);
        }
        if (!type) {
            return c.Fail(Join(at, "kind"), Shown(kind) + " is not a material kind");
        }
        entries.push_back({*type, count});
    }
    auto ledger = MaterialLedger::Restore(version, hashSize, entries);
    if (!ledger) {
        return c.Fail(path, ledger.error());
    }
    out = std::move(*ledger);
    return true;
}

// There are two levels of null: an absent list is null as a whole, and a null id is a null element
// inside "ids". IsNull is asked before the text is read, so a null id and an empty string stay
// different.
json GuidancesToJson(const std::optional<GuidanceList>& list) {
    if (!list) {
        return nullptr;
    }
    json ids = json::array();
    for (size_t i = 0; i < list->Size(); ++i) {
        ids.push_back(list->IsNull(i) ? json(nullptr) : json(list->Ids()[i]));
    }
    return {{"ids", std::move(ids)}, {"capacity", list->Capacity()}, {"version", list->Version()}};
}

bool GuidancesFromJson(Checker& c, const json& j, std::optional<GuidanceList>& out) {
    const std::string path = "completedGuidances";
    if (j.is_null()) {
        out.reset();
        return true;
    }
    int32_t capacity, version;
    if (!c.Fields(j, path, {"ids", "capacity", "version"}) ||
        !c.Int32(j, path, "capacity", capacity) || !c.Int32(j, path, "version", version)) {
        return false;
    }
    const json& ids = j.at("ids");
    const std::string idsPath = Join(path, "ids");
    if (!c.Array(ids, idsPath)) {
        return false;
    }
    std::vector<std::string> values;
    std::vector<uint32_t> nullIds;
    for (size_t i = 0; i < ids.size(); ++i) {
        // A null id still takes a place in `values`, so later positions do not shift, and its
        // index goes into `nullIds`. For ["a", null, "b"], `values` is "a", "", "b" and `nullIds`
        // is 1.
        if (ids[i].is_null()) {
            nullIds.push_back(static_cast<uint32_t>(i));
            values.emplace_back();
            continue;
        }
        if (!ids[i].is_string()) {
            return c.Fail(Index(idsPath, i),
                          std::string("expected a string or null, found ") + ids[i].type_name());
        }
        values.push_back(ids[i].get<std::string>());
    }
    // Both vectors are handed over and must not be used afterwards. `out` is set only if Restore
    // accepts them.
    auto list = GuidanceList::Restore(std::move(values), capacity, version, std::move(nullIds));
    if (!list) {
        return c.Fail(path, list.error());
    }
    out = std::move(*list);
    return true;
}

}  // namespace

// The ordered json type keeps insertion order, so the order of these assignments is the order of
// the output.
json GameDataToJson(const Models::GameData& g) {
    // Fields in the record's member order, which is also the file's.
    json j = json::object();
    j["kind"] = SaveKindName(SaveKind::Game);
    j["TotalLevel"] = g.TotalLevel;
    j["InAppReviewCompleted"] = g.InAppReviewCompleted;
    j["NoAds"] = g.NoAds;
    j["SoundOff"] = g.SoundOff;
    j["HapticOff"] = g.HapticOff;
    j["IsGDPRCountry"] = g.IsGDPRCountry;
    j["Keys"] = g.Keys;
    j["OnBoardCompleted"] = g.OnBoardCompleted;
    j["walkTutorial"] = g.walkTutorial;
    j["firstSpawn"] = g.firstSpawn;
    j["AxeUnlocked"] = g.AxeUnlocked;
    j["HammerUnlocked"] = g.HammerUnlocked;
    j["PickaxeUnlocked"] = g.PickaxeUnlocked;
    j["ShovelUnlocked"] = g.ShovelUnlocked;
    j["Materials"] = LedgerToJson(g.Materials);
    j["completedGuidances"] = GuidancesToJson(g.completedGuidances);
    return j;
}

Result<Models::GameData> GameDataFromJson(const json& j) {
    Checker c;
    Models::GameData g;
    // The chain stops at the first failure, and Fields leads it so that the lookups behind it
    // cannot throw. A new member needs its name in this list, its own check and a line in
    // GameDataToJson; with only the writer changed, its output would be refused here as having an
    // unknown field.
    const bool ok =
        c.Fields(j, "",
                 {"TotalLevel", "InAppReviewCompleted", "NoAds", "SoundOff", "HapticOff",
                  "IsGDPRCountry", "Keys", "OnBoardCompleted", "walkTutorial", "firstSpawn",
                  "AxeUnlocked", "HammerUnlocked", "PickaxeUnlocked", "ShovelUnlocked", "Materials",
                  "completedGuidances"},
                 SaveKindName(SaveKind::Game)) &&
        c.Int32(j, "", "TotalLevel", g.TotalLevel) &&
        c.Bool(j, "", "InAppReviewCompleted", g.InAppReviewCompleted) &&
        c.Bool(j, "", "NoAds", g.NoAds) && c.Bool(j, "", "SoundOff", g.SoundOff) &&
        c.Bool(j, "", "HapticOff", g.HapticOff) &&
        c.Bool(j, "", "IsGDPRCountry", g.IsGDPRCountry) && c.Int32(j, "", "Keys", g.Keys) &&
        c.Bool(j, "", "OnBoardCompleted", g.OnBoardCompleted) &&
        c.Bool(j, "", "walkTutorial", g.walkTutorial) &&
        c.Bool(j, "", "firstSpawn", g.firstSpawn) && c.Bool(j, "", "AxeUnlocked", g.AxeUnlocked) &&
        c.Bool(j, "", "HammerUnlocked", g.HammerUnlocked) &&
        c.Bool(j, "", "PickaxeUnlocked", g.PickaxeUnlocked) &&
        c.Bool(j, "", "ShovelUnlocked", g.ShovelUnlocked) &&
        LedgerFromJson(c, j.at("Materials"), g.Materials) &&
        GuidancesFromJson(c, j.at("completedGuidances"), g.completedGuidances);
    if (!ok) {
        return c.Failure();
    }
    return g;
}

json SavedGameToJson(const SavedGameRecord& record) {
    json j = json::object();
    j["kind"] = SaveKindName(SaveKind::Unlockable);
    j["Unlocked"] = record.Unlocked;
    // An absent PaidMaterials becomes null and an empty one becomes []; SavedGameFromJson restores
    // the same difference.
    j["PaidMaterials"] = record.PaidMaterials ? json(*record.PaidMaterials) : json(nullptr);
    return j;
}

Result<SavedGameRecord> SavedGameFromJson(const json& j) {
    Checker c;
    SavedGameRecord record;
    if (!c.Fields(j, "", {"Unlocked", "PaidMaterials"}, SaveKindName(SaveKind::Unlockable)) ||
        !c.Bool(j, "", "Unlocked", record.Unlocked)) {
        return c.Failure();
    }
    const json& paid = j.at("PaidMaterials");
    if (!paid.is_null()) {
        if (!c.Array(paid, "PaidMaterials")) {
            return c.Failure();
        }
        // Sized up front so that Int32 can write each amount straight into its place. The vector
        // moves into the record only after all elements pass.
        std::vector<int32_t> amounts(paid.size());
        for (size_t i = 0; i < paid.size(); ++i) {
            if (!c.Int32(paid[i], Index("PaidMaterials", i), amounts[i])) {
                return c.Failure();
            }
        }
        record.PaidMaterials = std::move(amounts);
    }
    return record;
}

json SaveGraveToJson(const SaveGraveRecord& record) {
    json j = json::object();
    j["kind"] = SaveKindName(SaveKind::Grave);
    const auto state = static_cast<size_t>(record.graveState);
    // A negative state converted to size_t becomes a huge number, so this one comparison guards
    // both ends of the name table.
    j["graveState"] = state < std::size(kGraveStateNames)
                          ? json(kGraveStateNames[state])
                          : json(static_cast<int32_t>(record.graveState));
    j["digProgress"] = FloatForJson(record.digProgress);
    return j;
}

Result<SaveGraveRecord> SaveGraveFromJson(const json& j) {
    Checker c;
    SaveGraveRecord record;
    if (!c.Fields(j, "", {"graveState", "digProgress"}, SaveKindName(SaveKind::Grave))) {
        return c.Failure();
    }
    const json& state = j.at("graveState");
    bool known = false;
    // The is_string test sits in the loop condition because get_ref throws on another type. A
    // non-string skips the loop and is reported as an unknown state.
    for (size_t i = 0; i < std::size(kGraveStateNames) && state.is_string(); ++i) {
        if (state.get_ref<const std::string&>() == kGraveStateNames[i]) {
            record.graveState = static_cast<GraveState>(i);
            known = true;
        }
    }
    if (!known) {
        c.Fail("graveState", Shown(state) +
                                 " is not a grave state (original, digged, coffinCompleted, "
                                 "fullyCompleted)");
        return c.Failure();
    }
    const json& progress = j.at("digProgress");
    // Integers count as numbers too, so a hand-written 1 is read as 1.0.
    if (!progress.is_number()) {
        c.Fail("digProgress", std::string("expected a number, found ") + progress.type_name());
        return c.Failure();
    }
    const double d = progress.get<double>();
    // Beyond the midpoint between the largest float and 2^128 a value rounds to infinity.
    constexpr double kFloatRoundsToInfinity = 0x1.ffffffp127;
    // The limit itself is refused because a tie rounds to even, which here means up to 2^128. So
    // 3.4028235e38 passes and is clamped by FloatFromJson, while 3.5e38 fails.
    if (!std::isfinite(d) || std::fabs(d) >= kFloatRoundsToInfinity) {
        c.Fail("digProgress", Shown(progress) + " is outside the range of a float");
        return c.Failure();
    }
    record.digProgress = FloatFromJson(d);
    return record;
}

namespace {

// Builds the value from the parser's events (the parser itself keeps its own stack, so it
// never recurses), refusing nesting deeper than any record needs before it is built, and
// keeping the path of the value being read so an error can name the field.
class BoundedBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // Keeps a reference, so `root` must outlive the builder. After a failed parse it holds a
    // partial tree.
    explicit BoundedBuilder(json& root) : root_(root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(number_integer_t v) { return Put(v); }
    bool number_unsigned(number_unsigned_t v) { return Put(v); }
    bool number_float(number_float_t v, const string_t&) { return Put(v); }
    bool string(string_t& v) { return Put(std::move(v)); }
    // Required by the parser's event interface; JSON text has no binary values.
    bool binary(binary_t& v) { return Put(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    // A key arrives only inside an open object and before its value, so open_ is not empty and
    // Slot can use the stored name.
    bool key(string_t& k) {
        open_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    // Returning false stops the parser. The corrected position is used by ParseJsonText only for
    // messages that do not state a line and column themselves.
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) {
        // `position` counts the characters read, the offending token included: step back to
        // where the token begins.
        position = position > lastToken.size() ? position - lastToken.size() : 1;
        // The library's message starts with its own "[json.exception.parse_error.101] ".
        std::string message = e.what();
        if (const size_t close = message.find("] "); close != std::string::npos) {
            message.erase(0, close + 2);
        }
        return Fail(position, message);
    }

    // The path is taken at once, while open_ still describes the place where reading stopped.
    bool Fail(std::size_t position, std::string message) {
        if (error_.empty()) {
            error_ = std::move(message);
            errorAt_ = position;
            errorPath_ = Path();
        }
        return false;
    }
    const std::string& error() const { return error_; }
    std::size_t errorAt() const { return errorAt_; }
    const std::string& errorPath() const { return errorPath_; }

private:
    struct Level {
        // Points into the tree under `root_`, not at a copy. It stays valid although arrays and
        // ordered objects can move their elements when they grow, because a parent gains no new
        // element while one of its children is open.
        json* value;
        std::string key;   // objects: the member being read
        size_t index = 0;  // arrays: the element being read
    };

    // Where the next value goes; null for the root.
    json* Slot() {
        if (open_.empty()) {
            return &root_;
        }
        Level& top = open_.back();
        if (top.value->is_object()) {
            // Creates the member when the key is new. A repeated key finds the existing member, so
            // the later value replaces the earlier one.
            return &(*top.value)[top.key];
        }
        // The null is a placeholder that the caller overwrites. `index` is then one ahead of the
        // element's position: while the first element is read it is 1, and Path subtracts one.
        top.value->push_back(nullptr);
        ++top.index;
        return &top.value->back();
    }
    template <typename T>
    bool Put(T&& v) {
        *Slot() = std::forward<T>(v);
        return true;
    }
    bool Open(json empty) {
        // Checked before Slot, so a refused container leaves no placeholder behind. Sixteen levels
        // may be open; the seventeenth is refused, with position 0 because these events carry
        // none.
        if (open_.size() >= kMaxJsonDepth) {
            return Fail(0, "values nested deeper than " + std::to_string(kMaxJsonDepth) +
                               " levels; a save record needs 4");
        }
        json* slot = Slot();
        *slot = std::move(empty);
        open_.push_back(Level{slot, {}, 0});
        return true;
    }
    bool Close() {
        // The finished value already sits in the tree, so only the bookkeeping goes. The parent's
        // key or index is untouched and serves the next value.
        open_.pop_back();
        return true;
    }
    std::string Path() const {
        std::string path;
        for (const Level& o : open_) {
            if (o.value->is_object()) {
                path = Join(path, o.key);
            } else if (o.index > 0) {
                // An index of 0 means that no element has begun, so an array just opened adds
                // nothing to the path. With "Materials", "entries" and an index of 3 the result is
                // "Materials.entries[2]".
                path = Index(path, o.index - 1);
            }
        }
        return path;
    }

    // The deepest record path has four levels: the record, Materials, entries and one entry. The
    // cap also keeps the finished tree shallow for library code that recurses over it, such as
    // dump.
    static constexpr size_t kMaxJsonDepth = 16;

    json& root_;
    std::vector<Level> open_;
    std::string error_;
    std::string errorPath_;
    std::size_t errorAt_ = 0;  // 0 when the parser gives no position (nesting)
};

}  // namespace

Result<json> ParseJsonText(std::string_view text) {
    json root;
    BoundedBuilder builder(root);
    bool ok = false;
    try {
        // The whole text must be one JSON value: empty input and anything but whitespace after the
        // value are errors.
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const json::exception& e) {
        // The parser reports through parse_error; this is only a guard against a library
        // that throws instead.
        builder.Fail(0, e.what());
    }
    if (ok) {
        return root;
    }
    // "parse error at line 2, column 12: ..." says where already; other messages (a number
    // out of range) get the line and column here. Either way the field comes first.
    std::string message = builder.error();
    constexpr std::string_view kAt = "parse error at ";
    if (message.rfind(kAt, 0) == 0) {
        message.erase(0, kAt.size());
    } else if (builder.errorAt() > 0) {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < builder.errorAt() && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        message =
            "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
    }
    if (!builder.errorPath().empty()) {
        message = "at " + builder.errorPath() + ", " + message;
    }
    // The library quotes the offending token whole, however long it is.
    constexpr size_t kMaxMessage = 240;
    if (message.size() > kMaxMessage) {
        // The byte after the cut is gone, so whether the last character is complete cannot be
        // seen; a multi-byte one at the end is dropped either way. If a three-byte character
        // starts at byte 238, the loop removes byte 239, the next test removes the lead byte, and
        // 238 bytes plus the dots remain.
        message.resize(kMaxMessage);
        while (!message.empty() && (static_cast<unsigned char>(message.back()) & 0xC0) == 0x80) {
            message.pop_back();
        }
        if (!message.empty() && static_cast<unsigned char>(message.back()) >= 0xC0) {
            message.pop_back();
        }
        message += "...";
    }
    return Error{message};
}

}  // namespace tw
