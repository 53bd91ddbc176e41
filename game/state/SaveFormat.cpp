/*
 * Writes and reads the game, unlockable and grave records as .NET binary formatter streams. An
 * encoder sends the fields through Writer in the order the shape tables list them. A decoder makes
 * a StreamReader, runs Parse to turn the bytes into flat tables, and then a Read function picks
 * the members out by position and checks their values. Parse must succeed before objects are
 * looked up, and CheckAllUsed comes last because it relies on the marks left by Root and Follow.
 * The reader keeps its first error, which becomes the failed Result.
 */
#include "game/state/SaveFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace tw {
namespace {

// ---------------------------------------------------------------------------------------------
// The classes a save stream may hold. The writer emits their descriptions from these tables
// and the reader accepts exactly these descriptions, so the two cannot drift apart.

enum Record : uint8_t {
    // These numbers are the record type bytes in the stream, so the format fixes them. Parse and
    // ParseMemberValue choose what to read next by them.
    kHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryObjectString = 6,
    kBinaryArray = 7,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kObjectNullMultiple256 = 13,
    kObjectNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleString = 17,
};

// How a member is stored, as the type byte in a class description. It also decides what follows in
// the type information: a primitive code, a class name, a class name with a library id, or nothing
// for StringArray.
enum class BinaryType : uint8_t {
    Primitive = 0,
    SystemClass = 3,
    Class = 4,
    StringArray = 6,
    PrimitiveArray = 7,
};

// None marks members that have no primitive code; the other values are the codes written to the
// stream.
enum class Prim : uint8_t { None = 0, Boolean = 1, Int32 = 8, Single = 11 };

// Serves as the index into kClasses and metadataId_, so a new class needs the same place in
// kClasses and a higher kClassCount. Ledger must stay ahead of LedgerEmpty: the two share a name,
// and ParseDescription takes the first match before it looks at the member count.
enum class ClassId : uint8_t {
    GameData,
    SavedGame,
    SaveGrave,
    GraveState,
    MaterialType,
    Ledger,       // a map that has held entries: four members
    LedgerEmpty,  // a map that never has: no KeyValuePairs member
    Comparer,
    Pair,
    List,
};
constexpr size_t kClassCount = 10;

// One member of a stored class. Its name, type and extra type data are written out in the
// description and compared on reading, so a change here alters both the files written and the
// files accepted.
struct MemberShape {
    std::string_view name;
    BinaryType type;
    Prim prim = Prim::None;          // Primitive and PrimitiveArray
    std::string_view typeName = {};  // Class and SystemClass
};

// The members are in stream order. Values carry no names of their own, so the Read functions
// address them by position in this span.
struct ClassShape {
    ClassId id;
    std::string_view name;
    bool system;     // described by a SystemClassWithMembersAndTypes record, no library
    bool valueType;  // written in place inside its owner, never referenced
    std::span<const MemberShape> members;
};

// The reader compares stored names character for character, so these strings are part of the file
// format.
constexpr std::string_view kLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::string_view kLedgerName =
    "System.Collections.Generic.Dictionary`2[[MaterialType, Assembly-CSharp, Version=0.0.0.0, "
    "Culture=neutral, PublicKeyToken=null],[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kComparerName =
    "System.Collections.Generic.EnumEqualityComparer`1[[MaterialType, Assembly-CSharp, "
    "Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]]";
constexpr std::string_view kPairName =
    "System.Collections.Generic.KeyValuePair`2[[MaterialType, Assembly-CSharp, Version=0.0.0.0, "
    "Culture=neutral, PublicKeyToken=null],[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
// The pair's name with [] at the end: the ledger's member is typed as an array, while the array
// record itself names its element class with kPairName.
constexpr std::string_view kPairArrayName =
    "System.Collections.Generic.KeyValuePair`2[[MaterialType, Assembly-CSharp, Version=0.0.0.0, "
    "Culture=neutral, PublicKeyToken=null],[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]][]";
constexpr std::string_view kListName =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kGameDataName = "Models.GameData";
constexpr std::string_view kSavedGameName = "UnlockableController+SavedGame";
constexpr std::string_view kSaveGraveName = "GraveController+SaveGrave";
constexpr std::string_view kGraveStateName = "GraveController+GraveState";
constexpr std::string_view kMaterialTypeName = "MaterialType";

// ReadGameData uses the positions in this table as literal indices, and EncodeGameData writes the
// fields in the same order; moving a row means changing both.
constexpr MemberShape kGameDataMembers[] = {
    {"<TotalLevel>k__BackingField", BinaryType::Primitive, Prim::Int32},
    {"<InAppReviewCompleted>k__BackingField", BinaryType::Primitive, Prim::Boolean},
    {"<NoAds>k__BackingField", BinaryType::Primitive, Prim::Boolean},
    {"<SoundOff>k__BackingField", BinaryType::Primitive, Prim::Boolean},
    {"<HapticOff>k__BackingField", BinaryType::Primitive, Prim::Boolean},
    {"<IsGDPRCountry>k__BackingField", BinaryType::Primitive, Prim::Boolean},
    {"<Keys>k__BackingField", BinaryType::Primitive, Prim::Int32},
    {"<OnBoardCompleted>k__BackingField", BinaryType::Primitive, Prim::Boolean},
    {"<walkTutorial>k__BackingField", BinaryType::Primitive, Prim::Boolean},
    {"<firstSpawn>k__BackingField", BinaryType::Primitive, Prim::Boolean},
    {"AxeUnlocked", BinaryType::Primitive, Prim::Boolean},
    {"HammerUnlocked", BinaryType::Primitive, Prim::Boolean},
    {"PickaxeUnlocked", BinaryType::Primitive, Prim::Boolean},
    {"ShovelUnlocked", BinaryType::Primitive, Prim::Boolean},
    {"<Materials>k__BackingField", BinaryType::SystemClass, Prim::None, kLedgerName},
    {"<completedGuidances>k__BackingField", BinaryType::SystemClass, Prim::None, kListName},
};
constexpr size_t kGameDataMaterials = 14;
constexpr size_t kGameDataGuidances = 15;

constexpr MemberShape kSavedGameMembers[] = {
    {"Unlocked", BinaryType::Primitive, Prim::Boolean},
    {"PaidMaterials", BinaryType::PrimitiveArray, Prim::Int32},
};
constexpr MemberShape kSaveGraveMembers[] = {
    {"graveState", BinaryType::Class, Prim::None, kGraveStateName},
    {"digProgress", BinaryType::Primitive, Prim::Single},
};
// Shared by both enumerations: a stored enum value is an object with this single Int32.
constexpr MemberShape kEnumMembers[] = {
    {"value__", BinaryType::Primitive, Prim::Int32},
};
// KeyValuePairs has to stay last, since LedgerEmpty is made from the first three rows.
constexpr MemberShape kLedgerMembers[] = {
    {"Version", BinaryType::Primitive, Prim::Int32},
    {"Comparer", BinaryType::SystemClass, Prim::None, kComparerName},
    {"HashSize", BinaryType::Primitive, Prim::Int32},
    {"KeyValuePairs", BinaryType::SystemClass, Prim::None, kPairArrayName},
};
constexpr MemberShape kPairMembers[] = {
    {"key", BinaryType::Class, Prim::None, kMaterialTypeName},
    {"value", BinaryType::Primitive, Prim::Int32},
};
// The array behind _items may have more slots than _size says are filled; its length is the list's
// capacity.
constexpr MemberShape kListMembers[] = {
    {"_items", BinaryType::StringArray},
    {"_size", BinaryType::Primitive, Prim::Int32},
    {"_version", BinaryType::Primitive, Prim::Int32},
};

// Indexed by ClassId.
constexpr ClassShape kClasses[kClassCount] = {
    {ClassId::GameData, kGameDataName, false, false, kGameDataMembers},
    {ClassId::SavedGame, kSavedGameName, false, false, kSavedGameMembers},
    {ClassId::SaveGrave, kSaveGraveName, false, false, kSaveGraveMembers},
    {ClassId::GraveState, kGraveStateName, false, true, kEnumMembers},
    {ClassId::MaterialType, kMaterialTypeName, false, true, kEnumMembers},
    {ClassId::Ledger, kLedgerName, true, false, kLedgerMembers},
    {ClassId::LedgerEmpty, kLedgerName, true, false, std::span(kLedgerMembers).first(3)},
    {ClassId::Comparer, kComparerName, true, false, {}},
    {ClassId::Pair, kPairName, true, true, kPairMembers},
    {ClassId::List, kListName, true, false, kListMembers},
};

const ClassShape& Shape(ClassId id) {
    return kClasses[static_cast<size_t>(id)];
}

// Records a class description begins with: SystemClassWithMembersAndTypes for the runtime's
// own classes, ClassWithMembersAndTypes for the game's.
uint8_t DescriptionRecord(const ClassShape& shape) {
    return shape.system ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes;
}

// The root object and the library take ids 1 and 2, so the encoders number further objects from 3.
constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;

// ---------------------------------------------------------------------------------------------
// Writer

class Writer {
public:
    // `expected` bytes are allocated up front; a longer stream grows the buffer.
    explicit Writer(size_t expected) : out_(expected) {}

    void U8(uint8_t v) { *Room(1) = v; }
    // Little-endian, byte by byte, so the result does not depend on the machine's own byte order.
    void I32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        uint8_t* p = Room(4);
        p[0] = static_cast<uint8_t>(u);
        p[1] = static_cast<uint8_t>(u >> 8);
        p[2] = static_cast<uint8_t>(u >> 16);
        p[3] = static_cast<uint8_t>(u >> 24);
    }
    // Copies the float's bit pattern instead of converting the number, so the reader gets back the
    // same value to the last bit.
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        I32(static_cast<int32_t>(bits));
    }
    // Length-prefixed: byte length as a 7-bit variable-length integer, then the bytes.
    void Str(std::string_view s) {
        // Five groups of 7 bits cover a 32-bit length. A length of 300 gives 0xAC 0x02: the low 7
        // bits (44) with the continuation bit set, then 300 >> 7 = 2. An empty string still writes
        // one zero byte, because the loop body runs before the test.
        uint8_t prefix[5];
        size_t n = 0;
        auto len = static_cast<uint32_t>(s.size());
        do {
            uint8_t b = len & 0x7F;
            len >>= 7;
            prefix[n++] = len ? (b | 0x80) : b;
        } while (len);
        uint8_t* p = Room(n + s.size());
        std::memcpy(p, prefix, n);
        std::memcpy(p + n, s.data(), s.size());
    }

    // The id may belong to an object that comes later in the stream; the reader resolves
    // references only after it has read everything.
    void Reference(int32_t id) {
        U8(kMemberReference);
        I32(id);
    }

    // Header and library come before the first class, because a game class description names the
    // library id and the reader demands that it is known by then.
    void Preamble() {
        U8(kHeader);
        I32(kRootId);
        I32(-1);  // HeaderId
        I32(1);   // MajorVersion
        I32(0);   // MinorVersion
        U8(kBinaryLibrary);
        I32(kLibraryId);
        Str(kLibraryName);
    }

    // The record that describes `shape` and opens an object of it.
    void Description(const ClassShape& shape, int32_t objectId) {
        U8(DescriptionRecord(shape));
        I32(objectId);
        Str(shape.name);
        I32(static_cast<int32_t>(shape.members.size()));
        // The layout goes by column, not by member: first the names, then the type bytes, then the
        // extra type data. ParseDescription reads in the same three passes.
        for (const MemberShape& m : shape.members) {
            Str(m.name);
        }
        for (const MemberShape& m : shape.members) {
            U8(static_cast<uint8_t>(m.type));
        }
        for (const MemberShape& m : shape.members) {
            switch (m.type) {
                case BinaryType::Primitive:
                case BinaryType::PrimitiveArray:
                    U8(static_cast<uint8_t>(m.prim));
                    break;
                case BinaryType::SystemClass:
                    Str(m.typeName);
                    break;
                case BinaryType::Class:
                    Str(m.typeName);
                    I32(kLibraryId);
                    break;
                case BinaryType::StringArray:
                    break;
            }
        }
        // Runtime classes carry no library id. For the game's classes it closes the description,
        // and the member values follow directly.
        if (!shape.system) {
            I32(kLibraryId);
        }
    }

    // A later object of a class whose description is already in the stream.
    void ClassWithId(int32_t objectId, int32_t metadataId) {
        // The metadata id is the object id of the object that carried the description, not a
        // separate number.
        U8(kClassWithId);
        I32(objectId);
        I32(metadataId);
    }

    // Empty slots of a string array, in the formatter's run encoding.
    void NullRun(int64_t count) {
        // Six empty slots become record 13 with the byte 6, and 300 become record 14 with a 4-byte
        // count. The caller passes at least 1; the reader rejects a run of zero.
        if (count == 1) {
            U8(kObjectNull);
        } else if (count < 256) {
            U8(kObjectNullMultiple256);
            U8(static_cast<uint8_t>(count));
        } else {
            U8(kObjectNullMultiple);
            I32(static_cast<int32_t>(count));
        }
    }

    // Cuts the buffer back to the bytes written, since Room works in space allocated ahead. The
    // buffer is moved out, so this is the last call on a Writer.
    std::vector<uint8_t> Take() {
        out_.resize(pos_);
        return std::move(out_);
    }

private:
    // Claims the next `n` bytes of the buffer.
    uint8_t* Room(size_t n) {
        // pos_ never exceeds the buffer's size, so the subtraction cannot wrap. The returned
        // pointer holds only until the next Room call, which may move the buffer.
        if (out_.size() - pos_ < n) [[unlikely]] {
            Grow(n);
        }
        uint8_t* p = out_.data() + pos_;
        pos_ += n;
        return p;
    }
    // Doubles the buffer so that many small writes cost few reallocations, but takes pos_ + n when
    // a single write needs more than that.
    [[gnu::noinline]] void Grow(size_t n) { out_.resize(std::max(2 * out_.size(), pos_ + n)); }

    std::vector<uint8_t> out_;
    size_t pos_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Reader
//
// Pass one reads every record into a flat table of objects and member values, checking each
// class description against the tables above. Pass two walks from the root along the known
// members, resolving references by id. Neither pass recurses on the data: in-place values
// nest only as deep as the classes do (a pair holds its key), which kMaxNesting enforces.

enum class Tag : uint8_t { Int32, Bool, Single, Ref, Null, NullRun, Inline };

// A member or array slot in uniform form; the tag tells how to read i. Ref holds an object id that
// Follow must look up, while Inline already holds an index for ObjectAt.
struct Value {
    int32_t i = 0;  // the primitive (a float as its bits), the id referred to, the object
                    // index of an in-place value, or the length of a null run
    Tag tag = Tag::Null;
};

enum class Kind : uint8_t { Class, String, Int32Array, StringArray, PairArray, Library };

// An entry of the reader's object table. For classes and arrays, first and count mark out a block
// of values_. For a string array count may be smaller than length, because a run of empty slots is
// one value: 2 ids in 8 slots give count 3 and length 8.
struct Object {
    int32_t id = 0;
    Kind kind = Kind::Class;
    ClassId cls = ClassId::GameData;  // for Kind::Class
    bool inPlace = false;             // written inside its owner, not a top-level record
    // Set by Root and Follow, and from the start for in-place values and the library; CheckAllUsed
    // rejects what remains unset.
    bool used = false;
    uint32_t first = 0;  // first value; for a string, offset of its bytes in the stream
    uint32_t count = 0;  // values; for a string, its byte length
    int32_t length = 0;  // slots of an array
};

// A ledger pair is parsed at level 1 and its key at level 2; a grave state is at level 1 below its
// root.
constexpr int kMaxNesting = 2;
// Far more guidance ids than any game records; see ReadGuidances.
constexpr int32_t kMaxGuidanceIds = 1 << 16;
// The smallest later pair: its ClassWithId, its key's ClassWithId, the key and the count.
constexpr size_t kMinPairBytes = 9 + 9 + 4 + 4;

std::string Quote(std::string_view s) {
    // Caps what a message repeats from the input and replaces control characters, so a damaged
    // name cannot flood or break up the error text.
    constexpr size_t kMax = 80;
    std::string out = "'";
    for (char c : s.substr(0, kMax)) {
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    if (s.size() > kMax) {
        out += "...";
    }
    return out + "'";
}

// Decodes each sequence and checks its value as well as its shape. C3 A9 gives 3 << 6 | 0x29 =
// 0xE9 and passes; C0 80 gives 0, which is under the two-byte minimum 0x80, and fails. Surrogates
// and values above 0x10FFFF fail too. An empty string is valid.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte would lie at i + extra, so a sequence cut off by the end of
        // the string is refused before that byte is read.
        if (i + extra >= s.size()) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr uint32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Holds the parsed tables and the first error. It views the input without copying it, so the bytes
// must outlive the reader and the views from StringOf. References to values and objects stay good
// once Parse is over, as the tables no longer grow.
class StreamReader {
public:
    explicit StreamReader(std::span<const uint8_t> data) : data_(data) {
        objects_.reserve(40);
        values_.reserve(96);
        ids_.reserve(40);
    }

    // Pass one; on false, error() holds the reason. It must come before the lookups below, because
    // Root and Follow search ids_ in the order it sorts.
    bool Parse();

    const std::string& error() const { return error_; }
    Error Failure() const { return Error{error_}; }

    // Pass two. Each fails with a reason in error().
    /// The root object named by the header, marked as part of the record; null if missing.
    const Object* Root();
    bool CheckAllUsed();
    bool Fail(std::string message);
    bool FailAt(size_t offset, std::string message);

    // There is no range check here: callers use positions below the class's member count, which
    // ParseDescription has matched to the shape.
    const Value& ValueAt(const Object& o, size_t member) const { return values_[o.first + member]; }
    const Object& ObjectAt(int32_t index) const { return objects_[static_cast<size_t>(index)]; }
    std::string_view StringOf(const Object& o) const {
        return {reinterpret_cast<const char*>(data_.data()) + o.first, o.count};
    }

    // The object a reference member designates, or null with a failure. `what` names the
    // member for the message.
    const Object* Follow(const Value& v, Kind kind, std::optional<ClassId> cls,
                         std::string_view what);

    std::span<const Value> Values(const Object& o) const {
        return std::span(values_).subspan(o.first, o.count);
    }

private:
    // The bounds check on every read; the message is built out of line, only on failure.
    bool Need(size_t n, std::string_view what) {
        // pos_ never passes the end of the data, so the subtraction cannot wrap.
        return data_.size() - pos_ >= n ? true : Truncated(what);
    }
    [[gnu::noinline]] bool Truncated(std::string_view what);
    bool ReadU8(uint8_t& v, std::string_view what) {
        if (!Need(1, what)) {
            return false;
        }
        v = data_[pos_++];
        return true;
    }
    bool ReadI32(int32_t& v, std::string_view what) {
        if (!Need(4, what)) {
            return false;
        }
        const uint8_t* p = data_.data() + pos_;
        v = static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                 uint32_t{p[3]} << 24);
        pos_ += 4;
        return true;
    }
    bool ReadLength(int32_t& v, std::string_view what);
    bool ReadString(std::string_view& s, std::string_view what);
    bool Expect(std::string_view expected, std::string_view what);

    bool AddObject(const Object& o, uint32_t& index);
    bool ParseClass(uint8_t record, int nesting, std::optional<ClassId> inPlaceAs, uint32_t& index);
    bool ParseDescription(uint8_t record, ClassId& cls);
    bool ParseMemberValue(const MemberShape& m, const ClassShape& owner, int nesting, Value& out);
    bool ParsePairArray();
    bool ParseInt32Array();
    bool ParseStringArray();

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    std::string error_;

    int32_t rootId_ = 0;
    // Empty until the library record is read; descriptions compare their library ids with it.
    std::optional<int32_t> libraryId_;
    // For each class, the id of the object that brought its description. ClassWithId records are
    // matched against it.
    std::array<std::optional<int32_t>, kClassCount> metadataId_{};

    // Both tables grow during parsing, so the parsing code keeps indices, not references, across
    // calls that may add entries.
    std::vector<Object> objects_;
    std::vector<Value> values_;
    std::vector<std::pair<int32_t, uint32_t>> ids_;  // sorted by id once parsing is done
};

// Only the first message is kept, as it is nearest to the cause; later ones from callers on the
// way out change nothing. The false result lets a caller fail and return in one statement.
bool StreamReader::FailAt(size_t offset, std::string message) {
    if (error_.empty()) {
        error_ = "byte " + std::to_string(offset) + ": " + std::move(message);
    }
    return false;
}

bool StreamReader::Fail(std::string message) {
    if (error_.empty()) {
        error_ = std::move(message);
    }
    return false;
}

bool StreamReader::Truncated(std::string_view what) {
    return Fail("stream ends at byte " + std::to_string(data_.size()) + " inside " +
                std::string(what));
}

// Reads a signed count and refuses a negative one, so callers may cast it to unsigned.
bool StreamReader::ReadLength(int32_t& v, std::string_view what) {
    const size_t at = pos_;
    if (!ReadI32(v, what)) {
        return false;
    }
    if (v < 0) {
        return FailAt(at, std::string(what) + " is negative (" + std::to_string(v) + ")");
    }
    return true;
}

bool StreamReader::ReadString(std::string_view& s, std::string_view what) {
    const size_t at = pos_;
    uint32_t len = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t b;
        if (!ReadU8(b, what)) {
            return false;
        }
        // The fifth byte can add only bits 28 to 30. The mask also covers the continuation bit, so
        // a sixth byte is never read and the shift stays below 32.
        if (shift == 28 && (b & 0xF8) != 0) {
            return FailAt(at, "length of " + std::string(what) + " does not fit 31 bits");
        }
        len |= uint32_t{b & 0x7Fu} << shift;
        if (!(b & 0x80)) {
            break;
        }
    }
    // The claimed length is compared with the bytes left before the view is made, so the string
    // always lies inside the input.
    if (data_.size() - pos_ < len) {
        return FailAt(at, std::string(what) + " claims " + std::to_string(len) +
                              " bytes but the stream ends " + std::to_string(data_.size() - pos_) +
                              " bytes later");
    }
    s = {reinterpret_cast<const char*>(data_.data()) + pos_, len};
    pos_ += len;
    return true;
}

// Compares a stored name with the one name allowed at this point. The match is exact, case
// included.
bool StreamReader::Expect(std::string_view expected, std::string_view what) {
    const size_t at = pos_;
    std::string_view s;
    if (!ReadString(s, what)) {
        return false;
    }
    if (s != expected) {
        return FailAt(at, std::string(what) + " is " + Quote(s) + ", expected " + Quote(expected));
    }
    return true;
}

// Duplicate ids are let through here and found by Parse after sorting. The result is always true,
// which lets ParseInt32Array return it directly.
bool StreamReader::AddObject(const Object& o, uint32_t& index) {
    index = static_cast<uint32_t>(objects_.size());
    ids_.emplace_back(o.id, index);
    objects_.push_back(o);
    return true;
}

// Checks the header, then takes top-level records until MessageEnd, and finally sorts the ids for
// lookup. References are not followed here, since an object may be mentioned before its record
// arrives.
bool StreamReader::Parse() {
    if (data_.empty()) {
        return Fail("stream is empty");
    }
    uint8_t record;
    int32_t headerId, major, minor;
    if (!ReadU8(record, "the stream header")) {
        return false;
    }
    if (record != kHeader) {
        return FailAt(0, "record type " + std::to_string(record) +
                             " where the stream header (0) should be; not a save stream");
    }
    if (!ReadI32(rootId_, "the stream header") || !ReadI32(headerId, "the stream header") ||
        !ReadI32(major, "the stream header") || !ReadI32(minor, "the stream header")) {
        return false;
    }
    if (headerId != -1 || major != 1 || minor != 0) {
        return FailAt(1, "stream header has HeaderId " + std::to_string(headerId) + ", version " +
                             std::to_string(major) + "." + std::to_string(minor) +
                             "; expected -1 and 1.0");
    }

    for (;;) {
        const size_t at = pos_;
        // Each accepted record leads to another turn of the loop, so reaching the end of the data
        // here means that MessageEnd is absent.
        if (pos_ == data_.size()) {
            return Fail("stream ends at byte " + std::to_string(pos_) + " without MessageEnd");
        }
        record = data_[pos_++];
        uint32_t index;
        switch (record) {
            case kMessageEnd:
                // MessageEnd must be the last byte, so a complete record with extra data behind it
                // is refused.
                if (pos_ != data_.size()) {
                    return FailAt(pos_,
                                  std::to_string(data_.size() - pos_) + " bytes follow MessageEnd");
                }
                break;
            case kBinaryLibrary: {
                int32_t id;
                if (!ReadI32(id, "BinaryLibrary") || !Expect(kLibraryName, "library name")) {
                    return false;
                }
                if (libraryId_) {
                    return FailAt(at, "a second BinaryLibrary record");
                }
                libraryId_ = id;
                Object o;
                o.id = id;
                o.kind = Kind::Library;
                // No member refers to the library the way it refers to objects, so it is marked
                // here. It still enters the table, so that an object with the same id counts as a
                // duplicate.
                o.used = true;
                AddObject(o, index);
                continue;
            }
            case kClassWithId:
            case kSystemClassWithMembersAndTypes:
            case kClassWithMembersAndTypes:
                if (!ParseClass(record, 0, std::nullopt, index)) {
                    return false;
                }
                continue;
            case kBinaryArray:
                if (!ParsePairArray()) {
                    return false;
                }
                continue;
            case kArraySinglePrimitive:
                if (!ParseInt32Array()) {
                    return false;
                }
                continue;
            case kArraySingleString:
                if (!ParseStringArray()) {
                    return false;
                }
                continue;
            case kBinaryObjectString:
            case kMemberReference:
            case kObjectNull:
            case kObjectNullMultiple256:
            case kObjectNullMultiple:
                return FailAt(at, "record type " + std::to_string(record) +
                                      " outside the object or array it belongs to");
            default:
                return FailAt(at, "unsupported record type " + std::to_string(record));
        }
        // Only MessageEnd gets here; the other accepted records use continue, and the rest return.
        break;
    }

    // Sorting puts equal ids next to each other for the check below and makes the binary searches
    // in Root and Follow possible. The ids of in-place values take part as well, negative ones
    // included.
    std::sort(ids_.begin(), ids_.end());
    for (size_t i = 1; i < ids_.size(); ++i) {
        if (ids_[i].first == ids_[i - 1].first) {
            return Fail("object id " + std::to_string(ids_[i].first) + " is defined twice");
        }
    }
    return true;
}

// Reads a description and compares it with the shape tables piece by piece. On success cls names
// the class and pos_ stands at the first member value; on failure cls is left alone.
bool StreamReader::ParseDescription(uint8_t record, ClassId& cls) {
    const size_t at = pos_;
    std::string_view name;
    if (!ReadString(name, "class name")) {
        return false;
    }
    const ClassShape* shape = nullptr;
    for (const ClassShape& s : kClasses) {
        if (s.name == name) {
            shape = &s;
            break;
        }
    }
    if (!shape) {
        return FailAt(at, "class " + Quote(name) + " is not one of the save classes");
    }
    if (shape->system != (record == kSystemClassWithMembersAndTypes)) {
        return FailAt(at, "class " + Quote(name) + " described by record type " +
                              std::to_string(record) + ", expected " +
                              std::to_string(DescriptionRecord(*shape)));
    }
    int32_t count;
    const size_t countAt = pos_;
    if (!ReadI32(count, "member count")) {
        return false;
    }
    // The lookup by name found Ledger. Three members mean that the map had no pairs, so the checks
    // go on with the shorter shape; otherwise the count must be 4.
    if (shape->id == ClassId::Ledger && count == 3) {
        shape = &Shape(ClassId::LedgerEmpty);
    }
    if (count != static_cast<int32_t>(shape->members.size())) {
        return FailAt(countAt, "class " + Quote(name) + " has " + std::to_string(count) +
                                   " members, expected " + std::to_string(shape->members.size()));
    }
    for (const MemberShape& m : shape->members) {
        if (!Expect(m.name, "member name")) {
            return false;
        }
    }
    for (const MemberShape& m : shape->members) {
        uint8_t type;
        if (!ReadU8(type, "member types")) {
            return false;
        }
        if (type != static_cast<uint8_t>(m.type)) {
            return FailAt(pos_ - 1, "member " + std::string(m.name) + " has binary type " +
                                        std::to_string(type) + ", expected " +
                                        std::to_string(static_cast<int>(m.type)));
        }
    }
    for (const MemberShape& m : shape->members) {
        const std::string_view what = "member type information";
        switch (m.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: {
                uint8_t prim;
                if (!ReadU8(prim, what)) {
                    return false;
                }
                if (prim != static_cast<uint8_t>(m.prim)) {
                    return FailAt(pos_ - 1, "member " + std::string(m.name) + " is primitive " +
                                                std::to_string(prim) + ", expected " +
                                                std::to_string(static_cast<int>(m.prim)));
                }
                break;
            }
            case BinaryType::SystemClass:
                if (!Expect(m.typeName, what)) {
                    return false;
                }
                break;
            case BinaryType::Class: {
                int32_t lib;
                if (!Expect(m.typeName, what) || !ReadI32(lib, what)) {
                    return false;
                }
                // The library record must already have been read. The unset case is tested first,
                // as there would be no id to compare with.
                if (!libraryId_ || lib != *libraryId_) {
                    return FailAt(pos_ - 4, "member " + std::string(m.name) + " names library " +
                                                std::to_string(lib) +
                                                ", which no earlier record defines");
                }
                break;
            }
            case BinaryType::StringArray:
                break;
        }
    }
    if (!shape->system) {
        int32_t lib;
        if (!ReadI32(lib, "library id")) {
            return false;
        }
        if (!libraryId_ || lib != *libraryId_) {
            return FailAt(pos_ - 4, "class " + Quote(name) + " names library " +
                                        std::to_string(lib) + ", which no earlier record defines");
        }
    }
    cls = shape->id;
    return true;
}

// Reads one object after its record byte: the id, then a new description or the id of an earlier
// one, then the members. inPlaceAs names the class required inside an owner and is empty for a
// top-level record. index receives the object's place in objects_.
bool StreamReader::ParseClass(uint8_t record, int nesting, std::optional<ClassId> inPlaceAs,
                              uint32_t& index) {
    const size_t at = pos_ - 1;
    if (nesting > kMaxNesting) {
        return FailAt(at, "values nested deeper than any save class allows");
    }
    Object o;
    if (!ReadI32(o.id, "object id")) {
        return false;
    }
    if (record == kClassWithId) {
        int32_t metadataId;
        if (!ReadI32(metadataId, "ClassWithId")) {
            return false;
        }
        size_t c = 0;
        // A class not yet described has an empty optional here, which is unequal to every id, so
        // it is passed over.
        while (c < kClassCount && metadataId_[c] != metadataId) {
            ++c;
        }
        if (c == kClassCount) {
            return FailAt(at, "ClassWithId refers to metadata " + std::to_string(metadataId) +
                                  ", which no earlier record describes");
        }
        o.cls = static_cast<ClassId>(c);
    } else {
        if (!ParseDescription(record, o.cls)) {
            return false;
        }
        auto& seen = metadataId_[static_cast<size_t>(o.cls)];
        // A class is described once and its later objects point back with ClassWithId, so a second
        // description is an error.
        if (seen) {
            return FailAt(at, "class " + Quote(Shape(o.cls).name) + " is described twice");
        }
        seen = o.id;
    }
    const ClassShape& shape = Shape(o.cls);
    if (inPlaceAs) {
        if (o.cls != *inPlaceAs) {
            return FailAt(at, "value of class " + Quote(shape.name) + " where " +
                                  Quote(Shape(*inPlaceAs).name) + " belongs");
        }
    } else if (shape.valueType) {
        return FailAt(at, "value of class " + Quote(shape.name) + " outside its owner");
    }
    o.inPlace = inPlaceAs.has_value();
    o.used = o.inPlace;
    o.first = static_cast<uint32_t>(values_.size());
    o.count = static_cast<uint32_t>(shape.members.size());
    // Claims the whole block first, so this object's members stay side by side while nested values
    // go behind it. With first = 10, a pair owns values 10 and 11, and its key's number lands in
    // 12.
    values_.resize(values_.size() + shape.members.size());
    AddObject(o, index);
    for (size_t i = 0; i < shape.members.size(); ++i) {
        // Parsed into a local because a nested ParseClass can resize values_, which would
        // invalidate a reference into it.
        Value v;
        if (!ParseMemberValue(shape.members[i], shape, nesting, v)) {
            return false;
        }
        values_[o.first + i] = v;
    }
    return true;
}

// Reads one member as the shape dictates, since primitives have no record byte of their own.
// Primitives are stored directly, enumerations are parsed on the spot, and the remaining types
// must be a reference or null.
bool StreamReader::ParseMemberValue(const MemberShape& m, const ClassShape& owner, int nesting,
                                    Value& out) {
    const std::string_view what = m.name;
    const size_t at = pos_;
    if (m.type == BinaryType::Primitive) {
        switch (m.prim) {
            case Prim::Int32:
                out.tag = Tag::Int32;
                return ReadI32(out.i, what);
            case Prim::Single:
                out.tag = Tag::Single;
                // The float stays as raw bits until ReadSaveGrave copies them back into a float.
                return ReadI32(out.i, what);
            case Prim::Boolean: {
                uint8_t b;
                if (!ReadU8(b, what)) {
                    return false;
                }
                // Accepting just 0 and 1 means that writing the value again gives the same byte.
                if (b > 1) {
                    return FailAt(at,
                                  "boolean " + std::string(what) + " holds " + std::to_string(b));
                }
                out.tag = Tag::Bool;
                out.i = b;
                return true;
            }
            case Prim::None:
                break;
        }
        return FailAt(at, "member without a primitive type");
    }
    uint8_t record;
    if (!ReadU8(record, what)) {
        return false;
    }
    if (m.type == BinaryType::Class) {
        // Enumerations and pairs are values: the formatter writes them in place.
        if (record != kClassWithMembersAndTypes && record != kClassWithId &&
            record != kSystemClassWithMembersAndTypes) {
            return FailAt(at, std::string(what) + " of " + Quote(owner.name) +
                                  " must be written in place, found record type " +
                                  std::to_string(record));
        }
        // The tables use BinaryType::Class for the two enumerations alone, so the member's type
        // name settles which one belongs here.
        const ClassId expected =
            m.typeName == kGraveStateName ? ClassId::GraveState : ClassId::MaterialType;
        uint32_t index;
        if (!ParseClass(record, nesting + 1, expected, index)) {
            return false;
        }
        out.tag = Tag::Inline;
        out.i = static_cast<int32_t>(index);
        return true;
    }
    if (record == kObjectNull) {
        out.tag = Tag::Null;
        return true;
    }
    if (record != kMemberReference) {
        return FailAt(at, std::string(what) + " of " + Quote(owner.name) +
                              " must be a reference or null, found record type " +
                              std::to_string(record));
    }
    // Whether the object exists and has the right kind is left to Follow.
    out.tag = Tag::Ref;
    return ReadI32(out.i, "MemberReference");
}

// Reads the ledger's pairs, each written in place as an object of its own. The array's values are
// the indices of those pair objects in stored order, which ReadLedger keeps as the insertion
// order.
bool StreamReader::ParsePairArray() {
    const size_t at = pos_ - 1;
    Object o;
    o.kind = Kind::PairArray;
    uint8_t arrayType, elementType;
    int32_t rank;
    if (!ReadI32(o.id, "BinaryArray") || !ReadU8(arrayType, "BinaryArray") ||
        !ReadI32(rank, "BinaryArray")) {
        return false;
    }
    if (arrayType != 0 || rank != 1) {
        return FailAt(at, "BinaryArray of shape " + std::to_string(arrayType) + " and rank " +
                              std::to_string(rank) + "; only single arrays occur in save files");
    }
    if (!ReadLength(o.length, "array length") || !ReadU8(elementType, "BinaryArray")) {
        return false;
    }
    if (elementType != static_cast<uint8_t>(BinaryType::SystemClass)) {
        return FailAt(at, "BinaryArray of element type " + std::to_string(elementType) +
                              ", expected ledger pairs");
    }
    if (!Expect(kPairName, "BinaryArray element class")) {
        return false;
    }
    // At 26 bytes or more a pair, a claim of 9 pairs needs at least 234 bytes to follow. Testing
    // this before the resize keeps a false length from claiming memory, and the 64-bit product
    // cannot overflow.
    if (static_cast<uint64_t>(o.length) * kMinPairBytes > data_.size() - pos_) {
        return FailAt(at, "pair array claims " + std::to_string(o.length) +
                              " pairs, more than the remaining " +
                              std::to_string(data_.size() - pos_) + " bytes can hold");
    }
    o.first = static_cast<uint32_t>(values_.size());
    o.count = static_cast<uint32_t>(o.length);
    values_.resize(values_.size() + o.count);
    uint32_t index;
    AddObject(o, index);
    for (uint32_t i = 0; i < o.count; ++i) {
        const size_t elementAt = pos_;
        uint8_t record;
        if (!ReadU8(record, "pair array")) {
            return false;
        }
        if (record != kSystemClassWithMembersAndTypes && record != kClassWithId &&
            record != kClassWithMembersAndTypes) {
            return FailAt(elementAt, "pair " + std::to_string(i) + " is record type " +
                                         std::to_string(record) + ", expected a pair value");
        }
        uint32_t pair;
        if (!ParseClass(record, 1, ClassId::Pair, pair)) {
            return false;
        }
        values_[o.first + i] = {static_cast<int32_t>(pair), Tag::Inline};
    }
    return true;
}

bool StreamReader::ParseInt32Array() {
    const size_t at = pos_ - 1;
    Object o;
    o.kind = Kind::Int32Array;
    uint8_t prim;
    if (!ReadI32(o.id, "ArraySinglePrimitive") || !ReadLength(o.length, "array length") ||
        !ReadU8(prim, "ArraySinglePrimitive")) {
        return false;
    }
    if (prim != static_cast<uint8_t>(Prim::Int32)) {
        return FailAt(at,
                      "array of primitive type " + std::to_string(prim) + ", expected Int32 (8)");
    }
    // This covers the whole array, so the reads in the loop cannot run out of data and their
    // results need no check.
    if (static_cast<uint64_t>(o.length) * 4 > data_.size() - pos_) {
        return FailAt(at, "Int32 array claims " + std::to_string(o.length) +
                              " values, more than the remaining " +
                              std::to_string(data_.size() - pos_) + " bytes hold");
    }
    o.first = static_cast<uint32_t>(values_.size());
    o.count = static_cast<uint32_t>(o.length);
    values_.resize(values_.size() + o.count);
    for (uint32_t i = 0; i < o.count; ++i) {
        Value& v = values_[o.first + i];
        v.tag = Tag::Int32;
        ReadI32(v.i, "Int32 array");
    }
    uint32_t index;
    return AddObject(o, index);
}

// Reads the slots of a guidance list: strings in place, references to strings, and runs of nulls.
// New strings add entries to objects_ but none to values_, so the array's own block of values
// stays unbroken.
bool StreamReader::ParseStringArray() {
    Object o;
    o.kind = Kind::StringArray;
    if (!ReadI32(o.id, "ArraySingleString") || !ReadLength(o.length, "array length")) {
        return false;
    }
    o.first = static_cast<uint32_t>(values_.size());
    uint32_t index;
    AddObject(o, index);
    // Slots are counted, not stored: a run of empty slots takes one value however long it is,
    // so memory follows the bytes read and not the length the array claims.
    int64_t filled = 0;
    while (filled < o.length) {
        const size_t at = pos_;
        uint8_t record;
        if (!ReadU8(record, "string array")) {
            return false;
        }
        Value v;
        int64_t nulls = 0;
        switch (record) {
            case kBinaryObjectString: {
                Object s;
                s.kind = Kind::String;
                s.inPlace = true;
                s.used = true;
                std::string_view text;
                if (!ReadI32(s.id, "BinaryObjectString") || !ReadString(text, "string")) {
                    return false;
                }
                // Kept as an offset into the input, from which StringOf makes the view; the text
                // is not copied here.
                s.first = static_cast<uint32_t>(text.data() -
                                                reinterpret_cast<const char*>(data_.data()));
                s.count = static_cast<uint32_t>(text.size());
                uint32_t stringIndex;
                AddObject(s, stringIndex);
                v = {static_cast<int32_t>(stringIndex), Tag::Inline};
                break;
            }
            case kMemberReference:
                v.tag = Tag::Ref;
                if (!ReadI32(v.i, "MemberReference")) {
                    return false;
                }
                break;
            case kObjectNull:
                nulls = 1;
                break;
            case kObjectNullMultiple256: {
                uint8_t n;
                if (!ReadU8(n, "ObjectNullMultiple256")) {
                    return false;
                }
                nulls = n;
                break;
            }
            case kObjectNullMultiple: {
                int32_t n;
                if (!ReadI32(n, "ObjectNullMultiple")) {
                    return false;
                }
                nulls = n;
                break;
            }
            default:
                return FailAt(at,
                              "record type " + std::to_string(record) + " inside a string array");
        }
        if (record == kObjectNull || record == kObjectNullMultiple256 ||
            record == kObjectNullMultiple) {
            // A run must fill at least one slot and no more than remain; this also bars the
            // negative counts that a 4-byte run could hold.
            if (nulls < 1 || nulls > o.length - filled) {
                return FailAt(at, "run of " + std::to_string(nulls) + " empty slots where " +
                                      std::to_string(o.length - filled) + " remain");
            }
            filled += nulls;
            // Adjacent runs are merged, so repeated short runs take one value. The test against
            // o.first keeps this array's first run from joining one that ends an earlier array.
            // The sum stays within o.length and so fits 32 bits.
            if (values_.size() > o.first && values_.back().tag == Tag::NullRun) {
                values_.back().i += static_cast<int32_t>(nulls);
            } else {
                values_.push_back({static_cast<int32_t>(nulls), Tag::NullRun});
            }
            continue;
        }
        values_.push_back(v);
        ++filled;
    }
    // The object was copied into the table before its slots were read, so the final count goes to
    // the stored copy and not to o.
    objects_[index].count = static_cast<uint32_t>(values_.size() - o.first);
    return true;
}

const Object* StreamReader::Root() {
    // Index 0 is the lowest possible, so the search lands on the pair with this id whatever its
    // own index is.
    auto it = std::lower_bound(ids_.begin(), ids_.end(), std::pair{rootId_, uint32_t{0}});
    if (it == ids_.end() || it->first != rootId_) {
        return nullptr;
    }
    objects_[it->second].used = true;
    return &objects_[it->second];
}

const Object* StreamReader::Follow(const Value& v, Kind kind, std::optional<ClassId> cls,
                                   std::string_view what) {
    if (v.tag != Tag::Ref) {
        Fail(std::string(what) + " is null");
        return nullptr;
    }
    auto it = std::lower_bound(ids_.begin(), ids_.end(), std::pair{v.i, uint32_t{0}});
    if (it == ids_.end() || it->first != v.i) {
        Fail(std::string(what) + " refers to object " + std::to_string(v.i) +
             ", which no record defines");
        return nullptr;
    }
    Object& o = objects_[it->second];
    // A wanted Ledger also accepts LedgerEmpty, because both are the same class in the file;
    // ReadLedger then tells them apart.
    const bool classMatches = o.kind != Kind::Class || !cls || o.cls == *cls ||
                              (*cls == ClassId::Ledger && o.cls == ClassId::LedgerEmpty);
    // A reference to an in-place class value is refused, while one to an in-place string is
    // allowed, since a string array may point back to an earlier string.
    if (o.kind != kind || !classMatches || (o.kind == Kind::Class && o.inPlace)) {
        Fail(std::string(what) + " refers to object " + std::to_string(v.i) +
             ", which is not of the member's type");
        return nullptr;
    }
    o.used = true;
    return &o;
}

// Has meaning only after a Read function has followed its references. An object left over would be
// lost when the record is saved again, so the stream is refused.
bool StreamReader::CheckAllUsed() {
    for (const Object& o : objects_) {
        if (!o.used) {
            return Fail("object " + std::to_string(o.id) + " is not part of the record");
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pass two, one per record kind.

std::string RootName(const Object& root) {
    switch (root.kind) {
        case Kind::Class:
            return Quote(Shape(root.cls).name);
        case Kind::String:
            return "a string";
        case Kind::Library:
            return "the library record";
        case Kind::Int32Array:
        case Kind::StringArray:
        case Kind::PairArray:
            break;
    }
    return "an array";
}

// Fetches the root and insists on one class, so that the Read functions can use fixed member
// positions afterwards.
const Object* ExpectRoot(StreamReader& r, ClassId cls) {
    const Object* root = r.Root();
    if (!root) {
        r.Fail("the root object named by the header is not in the stream");
        return nullptr;
    }
    if (root->kind != Kind::Class || root->cls != cls) {
        r.Fail("root object is " + RootName(*root) + ", expected " + Quote(Shape(cls).name));
        return nullptr;
    }
    return root;
}

// A null member gives an absent ledger, a map without KeyValuePairs an empty one, and a map with
// them gets its entries through MaterialLedger::Restore. The result is assigned only on success.
bool ReadLedger(StreamReader& r, const Value& member, MaterialLedger& out) {
    if (member.tag == Tag::Null) {
        out = MaterialLedger::Absent();
        return true;
    }
    const Object* map = r.Follow(member, Kind::Class, ClassId::Ledger, "Materials");
    // Nothing in the comparer is used; following it checks its class and marks it for
    // CheckAllUsed.
    if (!map || !r.Follow(r.ValueAt(*map, 1), Kind::Class, ClassId::Comparer, "ledger Comparer")) {
        return false;
    }
    const int32_t version = r.ValueAt(*map, 0).i;
    const int32_t hashSize = r.ValueAt(*map, 2).i;
    std::vector<MaterialLedger::Entry> entries;
    // LedgerEmpty has no fourth member, so position 3 may be read only in the other branch.
    if (map->cls == ClassId::LedgerEmpty) {
        if (hashSize != 0) {
            return r.Fail("ledger has HashSize " + std::to_string(hashSize) +
                          " but no KeyValuePairs");
        }
    } else {
        if (hashSize <= 0) {
            return r.Fail("ledger has KeyValuePairs but HashSize " + std::to_string(hashSize));
        }
        const Object* pairs =
            r.Follow(r.ValueAt(*map, 3), Kind::PairArray, std::nullopt, "ledger KeyValuePairs");
        if (!pairs) {
            return false;
        }
        entries.reserve(pairs->count);
        for (const Value& p : r.Values(*pairs)) {
            // Pairs and keys were parsed in place, so their values hold table indices and need no
            // Follow.
            const Object& pair = r.ObjectAt(p.i);
            const Object& key = r.ObjectAt(r.ValueAt(pair, 0).i);
            // A kind this build does not know (a newer build's, or any value the enum held)
            // is carried as it is: the ledger is a map of numbers, and dropping it loses it.
            const int32_t kind = r.ValueAt(key, 0).i;
            entries.push_back({static_cast<MaterialType>(kind), r.ValueAt(pair, 1).i});
        }
    }
    // HashSize has been checked above, but a kind listed twice is found only here.
    auto ledger = MaterialLedger::Restore(version, hashSize, entries);
    if (!ledger) {
        return r.Fail(ledger.error());
    }
    out = std::move(*ledger);
    return true;
}

// Joins the list object with its string array: _size says how many slots count as ids, and the
// array's length becomes the capacity. A null member leaves the optional empty, which differs from
// a list without ids.
bool ReadGuidances(StreamReader& r, const Value& member, std::optional<GuidanceList>& out) {
    if (member.tag == Tag::Null) {
        out.reset();
        return true;
    }
    const Object* list = r.Follow(member, Kind::Class, ClassId::List, "completedGuidances");
    if (!list) {
        return false;
    }
    const Object* items =
        r.Follow(r.ValueAt(*list, 0), Kind::StringArray, std::nullopt, "guidance list _items");
    if (!items) {
        return false;
    }
    const int32_t size = r.ValueAt(*list, 1).i;
    // The range test also makes the casts of size below valid. As the array has at least _size
    // slots, the loop ends with exactly _size ids.
    if (size < 0 || size > items->length) {
        return r.Fail("guidance list _size " + std::to_string(size) + " does not fit its " +
                      std::to_string(items->length) + " slots");
    }
    // Null ids cost the stream nothing (one run record covers any number), so their count is
    // what bounds the memory a record can claim.
    if (size > kMaxGuidanceIds) {
        return r.Fail("guidance list _size " + std::to_string(size) + " is more than the " +
                      std::to_string(kMaxGuidanceIds) + " ids a record may hold");
    }
    std::vector<std::string> ids;
    std::vector<uint32_t> nullIds;
    ids.reserve(static_cast<size_t>(size));
    for (const Value& slot : r.Values(*items)) {
        if (slot.tag == Tag::NullRun) {
            // A run may cover null ids (a guidance item recorded without an id) as well as the
            // empty slots past _size: the formatter writes consecutive nulls as one run.
            const size_t inside =
                std::min(static_cast<size_t>(slot.i), static_cast<size_t>(size) - ids.size());
            // With _size 3 and an array of one id and a run of 5, inside is min(5, 3 - 1) = 2: ids
            // 1 and 2 are null, and the other 3 slots are spare capacity.
            for (size_t k = 0; k < inside; ++k) {
                nullIds.push_back(static_cast<uint32_t>(ids.size()));
                ids.emplace_back();
            }
            continue;
        }
        if (ids.size() == static_cast<size_t>(size)) {
            return r.Fail("guidance list holds an id past its _size " + std::to_string(size));
        }
        // A string is either written in its slot or is a reference to one defined elsewhere in the
        // stream.
        const Object* s = slot.tag == Tag::Inline
                              ? &r.ObjectAt(slot.i)
                              : r.Follow(slot, Kind::String, std::nullopt, "guidance id");
        if (!s) {
            return false;
        }
        const std::string_view text = r.StringOf(*s);
        if (!IsValidUtf8(text)) {
            return r.Fail("guidance id " + std::to_string(ids.size()) + " is not valid UTF-8");
        }
        ids.emplace_back(text);
    }
    auto restored = GuidanceList::Restore(std::move(ids), items->length, r.ValueAt(*list, 2).i,
                                          std::move(nullIds));
    if (!restored) {
        return r.Fail(restored.error());
    }
    out = std::move(*restored);
    return true;
}

// Copies the members out by their position in kGameDataMembers. Numbers are taken as stored,
// without the clamping that GameData applies to its own changes.
Result<Models::GameData> ReadGameData(StreamReader& r) {
    const Object* root = ExpectRoot(r, ClassId::GameData);
    if (!root) {
        return r.Failure();
    }
    auto b = [&](size_t member) { return r.ValueAt(*root, member).i != 0; };
    Models::GameData g;
    g.TotalLevel = r.ValueAt(*root, 0).i;
    g.InAppReviewCompleted = b(1);
    g.NoAds = b(2);
    g.SoundOff = b(3);
    g.HapticOff = b(4);
    g.IsGDPRCountry = b(5);
    g.Keys = r.ValueAt(*root, 6).i;
    g.OnBoardCompleted = b(7);
    g.walkTutorial = b(8);
    g.firstSpawn = b(9);
    g.AxeUnlocked = b(10);
    g.HammerUnlocked = b(11);
    g.PickaxeUnlocked = b(12);
    g.ShovelUnlocked = b(13);
    // The order matters: CheckAllUsed runs only after both readers have marked the objects they
    // reach.
    if (!ReadLedger(r, r.ValueAt(*root, kGameDataMaterials), g.Materials) ||
        !ReadGuidances(r, r.ValueAt(*root, kGameDataGuidances), g.completedGuidances) ||
        !r.CheckAllUsed()) {
        return r.Failure();
    }
    return g;
}

Result<SavedGameRecord> ReadSavedGame(StreamReader& r) {
    const Object* root = ExpectRoot(r, ClassId::SavedGame);
    if (!root) {
        return r.Failure();
    }
    SavedGameRecord record;
    record.Unlocked = r.ValueAt(*root, 0).i != 0;
    const Value& paid = r.ValueAt(*root, 1);
    // A null array leaves PaidMaterials unset and an array of length 0 sets an empty vector, so
    // EncodeSavedGame can write each back as it was.
    if (paid.tag != Tag::Null) {
        const Object* array = r.Follow(paid, Kind::Int32Array, std::nullopt, "PaidMaterials");
        if (!array) {
            return r.Failure();
        }
        std::vector<int32_t> amounts;
        amounts.reserve(array->count);
        for (const Value& v : r.Values(*array)) {
            amounts.push_back(v.i);
        }
        record.PaidMaterials = std::move(amounts);
    }
    if (!r.CheckAllUsed()) {
        return r.Failure();
    }
    return record;
}

Result<SaveGraveRecord> ReadSaveGrave(StreamReader& r) {
    const Object* root = ExpectRoot(r, ClassId::SaveGrave);
    if (!root) {
        return r.Failure();
    }
    // ParseMemberValue lets graveState be stored only in place, so its value is a table index, and
    // the enum's number is that object's single member.
    const Object& state = r.ObjectAt(r.ValueAt(*root, 0).i);
    const int32_t stateValue = r.ValueAt(state, 0).i;
    // Checked before the cast, so that the record only gets values from 0 to fullyCompleted.
    if (stateValue < 0 || stateValue > static_cast<int32_t>(GraveState::fullyCompleted)) {
        r.Fail("graveState " + std::to_string(stateValue) + " is not a grave state");
        return r.Failure();
    }
    SaveGraveRecord record;
    record.graveState = static_cast<GraveState>(stateValue);
    // Reverses Writer::F32 by copying the bits; infinities and NaN are then refused.
    const auto bits = static_cast<uint32_t>(r.ValueAt(*root, 1).i);
    std::memcpy(&record.digProgress, &bits, sizeof bits);
    if (!std::isfinite(record.digProgress)) {
        r.Fail("digProgress is not a finite number");
        return r.Failure();
    }
    if (!r.CheckAllUsed()) {
        return r.Failure();
    }
    return record;
}

}  // namespace

// ParseSaveKind compares against these names, so a change here changes what it accepts. A value
// outside the enum gives an empty name.
std::string_view SaveKindName(SaveKind kind) {
    switch (kind) {
        case SaveKind::Game:
            return "game";
        case SaveKind::Unlockable:
            return "unlockable";
        case SaveKind::Grave:
            return "grave";
    }
    return "";
}

// A new kind has to be added to this list as well as to SaveKindName. The match is exact and
// case-sensitive.
std::optional<SaveKind> ParseSaveKind(std::string_view name) {
    for (SaveKind k : {SaveKind::Game, SaveKind::Unlockable, SaveKind::Grave}) {
        if (SaveKindName(k) == name) {
            return k;
        }
    }
    return std::nullopt;
}

// Writes the root and then the objects behind it in the order of their ids: ledger, list,
// comparer, pairs, items. An absent ledger or list is written as null and gets no id.
std::vector<uint8_t> EncodeGameData(const Models::GameData& g) {
    const MaterialLedger& ledger = g.Materials;
    const GuidanceList* list = g.completedGuidances ? &*g.completedGuidances : nullptr;
    const bool hasLedger = !ledger.IsAbsent();
    // The table size decides, not the number of entries: a ledger restored with buckets but no
    // entries must still write its empty KeyValuePairs.
    const bool hasPairs = hasLedger && ledger.HashSize() != 0;

    // The preamble and class descriptions take about 2.5 kB; each later pair 26 bytes.
    size_t reserve = 2560 + 26 * ledger.Size();
    if (list) {
        for (const std::string& id : list->Ids()) {
            // One record byte, 4 bytes of id and at most 5 of length prefix, then the text.
            reserve += 10 + id.size();
        }
    }
    Writer w(reserve);
    w.Preamble();

    // Ids in the order the formatter meets the objects: the root's references first, then
    // each referenced object's references as it is written (first referenced, first written).
    int32_t next = kLibraryId + 1;
    // With a ledger that has pairs and a list, the ledger gets 3, the list 4, the comparer 5, the
    // pair array 6 and the items 7. Single pairs, keys and strings take their ids from 8 on while
    // they are written.
    const int32_t ledgerId = hasLedger ? next++ : 0;
    const int32_t listId = list ? next++ : 0;
    const int32_t comparerId = hasLedger ? next++ : 0;
    const int32_t pairsId = hasPairs ? next++ : 0;
    const int32_t itemsId = list ? next++ : 0;

    w.Description(Shape(ClassId::GameData), kRootId);
    w.I32(g.TotalLevel);
    // A bool becomes 0 or 1, the two values the reader accepts.
    w.U8(g.InAppReviewCompleted);
    w.U8(g.NoAds);
    w.U8(g.SoundOff);
    w.U8(g.HapticOff);
    w.U8(g.IsGDPRCountry);
    w.I32(g.Keys);
    w.U8(g.OnBoardCompleted);
    w.U8(g.walkTutorial);
    w.U8(g.firstSpawn);
    w.U8(g.AxeUnlocked);
    w.U8(g.HammerUnlocked);
    w.U8(g.PickaxeUnlocked);
    w.U8(g.ShovelUnlocked);
    if (hasLedger) {
        w.Reference(ledgerId);
    } else {
        w.U8(kObjectNull);
    }
    if (list) {
        w.Reference(listId);
    } else {
        w.U8(kObjectNull);
    }

    if (hasLedger) {
        w.Description(Shape(hasPairs ? ClassId::Ledger : ClassId::LedgerEmpty), ledgerId);
        w.I32(ledger.Version());
        w.Reference(comparerId);
        w.I32(ledger.HashSize());
        if (hasPairs) {
            w.Reference(pairsId);
        }
    }
    if (list) {
        w.Description(Shape(ClassId::List), listId);
        w.Reference(itemsId);
        w.I32(static_cast<int32_t>(list->Size()));
        w.I32(list->Version());
    }
    if (hasLedger) {
        w.Description(Shape(ClassId::Comparer), comparerId);
    }
    if (hasPairs) {
        w.U8(kBinaryArray);
        w.I32(pairsId);
        w.U8(0);  // single
        w.I32(1);
        w.I32(static_cast<int32_t>(ledger.Size()));
        w.U8(static_cast<uint8_t>(BinaryType::SystemClass));
        w.Str(kPairName);
        int32_t pairMeta = 0;
        int32_t keyMeta = 0;
        for (const MaterialLedger::Entry& e : ledger) {
            // In-place values get negative ids from the same counter: if the items took 7, the
            // first pair is -8 and its key -9, the second pair -10 and its key -11.
            const int32_t pairId = -next++;
            const int32_t keyId = -next++;
            // Zero can mean that no pair has been described yet, since the counter is past 0 and
            // never yields it here.
            if (pairMeta == 0) {
                pairMeta = pairId;
                keyMeta = keyId;
                // The key is the pair's first member, so its description follows the pair's at
                // once. Of the two numbers written below, the first then belongs to the key and
                // the second to the pair, which fixes their order.
                w.Description(Shape(ClassId::Pair), pairId);
                w.Description(Shape(ClassId::MaterialType), keyId);
            } else {
                w.ClassWithId(pairId, pairMeta);
                w.ClassWithId(keyId, keyMeta);
            }
            w.I32(static_cast<int32_t>(e.kind));
            w.I32(e.count);
        }
    }
    if (list) {
        w.U8(kArraySingleString);
        w.I32(itemsId);
        // The array is written at full capacity with the unused slots as nulls, since
        // ReadGuidances takes the capacity from this length.
        w.I32(list->Capacity());
        // Slots in index order; consecutive nulls, null ids and the empty slots after the
        // last id alike, are one run, as the formatter writes them.
        int64_t nulls = 0;
        const std::vector<std::string>& ids = list->Ids();
        for (size_t i = 0; i < ids.size(); ++i) {
            if (list->IsNull(i)) {
                ++nulls;
                continue;
            }
            if (nulls > 0) {
                w.NullRun(nulls);
                nulls = 0;
            }
            w.U8(kBinaryObjectString);
            w.I32(next++);
            w.Str(ids[i]);
        }
        // Adds the spare slots to a run still open from trailing null ids. With capacity 8 and 3
        // ids of which only the last is null, nulls is 1 + 5 = 6, written as one run.
        nulls += int64_t{list->Capacity()} - static_cast<int64_t>(ids.size());
        if (nulls > 0) {
            w.NullRun(nulls);
        }
    }
    w.U8(kMessageEnd);
    return w.Take();
}

// The amounts follow the root as an array record with id 3. Without them the member is null and
// the stream ends right after the root.
std::vector<uint8_t> EncodeSavedGame(const SavedGameRecord& record) {
    const size_t paid = record.PaidMaterials ? record.PaidMaterials->size() : 0;
    Writer w(192 + 4 * paid);
    w.Preamble();
    w.Description(Shape(ClassId::SavedGame), kRootId);
    w.U8(record.Unlocked);
    if (!record.PaidMaterials) {
        w.U8(kObjectNull);
        w.U8(kMessageEnd);
        return w.Take();
    }
    const int32_t arrayId = kLibraryId + 1;
    w.Reference(arrayId);
    w.U8(kArraySinglePrimitive);
    w.I32(arrayId);
    w.I32(static_cast<int32_t>(paid));
    w.U8(static_cast<uint8_t>(Prim::Int32));
    for (int32_t v : *record.PaidMaterials) {
        w.I32(v);
    }
    w.U8(kMessageEnd);
    return w.Take();
}

// The grave state is a value inside the root, so its id is negative, and its number must come
// before digProgress, the next member.
std::vector<uint8_t> EncodeSaveGrave(const SaveGraveRecord& record) {
    Writer w(256);
    w.Preamble();
    w.Description(Shape(ClassId::SaveGrave), kRootId);
    w.Description(Shape(ClassId::GraveState), -(kLibraryId + 1));
    w.I32(static_cast<int32_t>(record.graveState));
    w.F32(record.digProgress);
    w.U8(kMessageEnd);
    return w.Take();
}

// The record returned owns its strings and numbers, so the input bytes are no longer needed
// afterwards.
Result<Models::GameData> DecodeGameData(std::span<const uint8_t> bytes) {
    StreamReader r(bytes);
    if (!r.Parse()) {
        return r.Failure();
    }
    return ReadGameData(r);
}

Result<SavedGameRecord> DecodeSavedGame(std::span<const uint8_t> bytes) {
    StreamReader r(bytes);
    if (!r.Parse()) {
        return r.Failure();
    }
    return ReadSavedGame(r);
}

Result<SaveGraveRecord> DecodeSaveGrave(std::span<const uint8_t> bytes) {
    StreamReader r(bytes);
    if (!r.Parse()) {
        return r.Failure();
    }
    return ReadSaveGrave(r);
}

// Reads the whole record and not just the root's class, so a kind is returned only for a stream
// that the matching decoder would accept. The decoded values are dropped.
Result<SaveKind> DetectSaveKind(std::span<const uint8_t> bytes) {
    StreamReader r(bytes);
    if (!r.Parse()) {
        return r.Failure();
    }
    // The Read function below calls Root again through ExpectRoot, which only sets the same mark.
    const Object* root = r.Root();
    if (!root) {
        return Error{"the root object named by the header is not in the stream"};
    }
    SaveKind kind;
    if (root->kind == Kind::Class && root->cls == ClassId::GameData) {
        kind = SaveKind::Game;
        auto g = ReadGameData(r);
        if (!g) {
            return Error{g.error()};
        }
    } else if (root->kind == Kind::Class && root->cls == ClassId::SavedGame) {
        kind = SaveKind::Unlockable;
        auto s = ReadSavedGame(r);
        if (!s) {
            return Error{s.error()};
        }
    } else if (root->kind == Kind::Class && root->cls == ClassId::SaveGrave) {
        kind = SaveKind::Grave;
        auto s = ReadSaveGrave(r);
        if (!s) {
            return Error{s.error()};
        }
    } else {
        return Error{"root object is " + RootName(*root) + ", not a save record"};
    }
    return kind;
}

}  // namespace tw
