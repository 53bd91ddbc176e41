// Hand-built MS-NRBF streams for the save-format tests. Each file is written row by row from
// the byte tables of the save format, with the object ids those tables give, and shares no
// code with the encoder, so a golden comparison checks the encoder against the format rather
// than against itself. Marks name offsets that the rejection tests patch.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::test {

class NrbfBytes {
public:
    NrbfBytes& U8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    NrbfBytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) {
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    NrbfBytes& F32(float v) {
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return I32(bits);
    }
    // Length-prefixed string: 7-bit variable-length byte count, then the bytes.
    NrbfBytes& Str(std::string_view s) {
        size_t n = s.size();
        do {
            const uint8_t low = n & 0x7F;
            n >>= 7;
            U8(n ? low | 0x80 : low);
        } while (n);
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    NrbfBytes& Mark(const std::string& name) {
        marks[name] = data.size();
        return *this;
    }
    size_t At(const std::string& name) const { return marks.at(name); }

    std::vector<uint8_t> data;
    std::map<std::string, size_t> marks;
};

inline constexpr std::string_view kLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kDictionary =
    "System.Collections.Generic.Dictionary`2[[MaterialType, Assembly-CSharp, Version=0.0.0.0, "
    "Culture=neutral, PublicKeyToken=null],[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
inline constexpr std::string_view kComparer =
    "System.Collections.Generic.EnumEqualityComparer`1[[MaterialType, Assembly-CSharp, "
    "Version=0.0.0.0, Culture=neutral, PublicKeyToken=null]]";
inline constexpr std::string_view kPair =
    "System.Collections.Generic.KeyValuePair`2[[MaterialType, Assembly-CSharp, Version=0.0.0.0, "
    "Culture=neutral, PublicKeyToken=null],[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
inline constexpr std::string_view kStringList =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";

// Header (RootId 1, HeaderId -1, version 1.0) and the game's library as id 2.
inline void Preamble(NrbfBytes& b) {
    b.U8(0).I32(1).I32(-1).I32(1).I32(0);
    b.Mark("library").U8(12).I32(2).Mark("library-name").Str(kLibrary);
}

// What a game record file holds, in the terms of its byte table.
struct GameFile {
    int32_t totalLevel = 0;
    bool flags[5] = {};  // InAppReviewCompleted, NoAds, SoundOff, HapticOff, IsGDPRCountry
    int32_t keys = 0;
    bool onBoard = false, walk = false, firstSpawn = true;
    bool tools[4] = {};  // Axe, Hammer, Pickaxe, Shovel
    int32_t version = 0;
    int32_t hashSize = 0;
    std::vector<std::pair<int32_t, int32_t>> pairs;  // kind value, count
    bool hasList = false;
    std::vector<std::string> ids;
    std::vector<size_t> nullIds;  // indices of ids that are null (their strings are unused)
    int32_t capacity = 0;
    int32_t listVersion = 0;
};

// Rows 3 to 9 of the game record table. Object ids follow the table: the ledger 3, the list 4,
// the comparer 5 (4 without the list), the pair array 6 (5), the string array 7, pair i
// -(8 + 2i) and its key -(9 + 2i) (-(6 + 2i), -(7 + 2i) without the list), the strings
// 8 + 2n on.
inline NrbfBytes BuildGameFile(const GameFile& f) {
    NrbfBytes b;
    Preamble(b);
    const bool L = f.hasList;
    const int32_t n = static_cast<int32_t>(f.pairs.size());
    const int32_t comparerId = L ? 5 : 4;
    const int32_t pairsId = L ? 6 : 5;
    const int32_t pairBase = L ? 8 : 6;

    // Row 3: Models.GameData.
    b.Mark("root").U8(5).I32(1).Mark("root-name").Str("Models.GameData");
    b.Mark("root-count").I32(16);
    b.Str("<TotalLevel>k__BackingField").Str("<InAppReviewCompleted>k__BackingField");
    b.Mark("name-NoAds").Str("<NoAds>k__BackingField").Str("<SoundOff>k__BackingField");
    b.Str("<HapticOff>k__BackingField").Str("<IsGDPRCountry>k__BackingField");
    b.Str("<Keys>k__BackingField").Str("<OnBoardCompleted>k__BackingField");
    b.Str("<walkTutorial>k__BackingField").Str("<firstSpawn>k__BackingField");
    b.Str("AxeUnlocked").Str("HammerUnlocked").Str("PickaxeUnlocked").Str("ShovelUnlocked");
    b.Str("<Materials>k__BackingField").Str("<completedGuidances>k__BackingField");
    b.Mark("root-types");
    for (int t : {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3}) {
        b.U8(static_cast<uint8_t>(t));
    }
    b.U8(8).U8(1).U8(1).U8(1).U8(1).U8(1).U8(8).U8(1).U8(1).U8(1).U8(1).U8(1).U8(1).U8(1);
    b.Str(kDictionary).Str(kStringList);
    b.Mark("root-library").I32(2);
    b.Mark("root-values").I32(f.totalLevel);
    for (bool v : f.flags) {
        b.U8(v);
    }
    b.I32(f.keys).U8(f.onBoard).U8(f.walk).Mark("firstSpawn").U8(f.firstSpawn);
    for (bool v : f.tools) {
        b.U8(v);
    }
    b.Mark("materials-ref").U8(9).I32(3);
    if (L) {
        b.U8(9).I32(4);
    } else {
        b.U8(10);
    }

    // Row 4: the ledger; KeyValuePairs is left out of a map that never held an entry.
    const bool filled = f.hashSize != 0;
    b.Mark("ledger").U8(4).I32(3).Str(kDictionary).Mark("ledger-count").I32(filled ? 4 : 3);
    b.Str("Version").Str("Comparer").Str("HashSize");
    if (filled) {
        b.Str("KeyValuePairs");
    }
    b.U8(0).U8(3).U8(0);
    if (filled) {
        b.U8(3);
    }
    b.U8(8).Str(kComparer).U8(8);
    if (filled) {
        b.Str(std::string(kPair) + "[]");
    }
    b.Mark("ledger-values").I32(f.version).Mark("comparer-ref").U8(9).I32(comparerId);
    b.Mark("hashsize").I32(f.hashSize);
    if (filled) {
        b.U8(9).I32(pairsId);
    }

    // Row 5: the guidance list.
    if (L) {
        b.Mark("list").U8(4).I32(4).Str(kStringList).I32(3);
        b.Str("_items").Str("_size").Str("_version");
        b.U8(6).U8(0).U8(0).U8(8).U8(8);
        b.U8(9).I32(7).Mark("list-size").I32(static_cast<int32_t>(f.ids.size()));
        b.I32(f.listVersion);
    }

    // Row 6: the comparer, no members.
    b.Mark("comparer").U8(4).I32(comparerId).Str(kComparer).I32(0);

    // Row 7: the pairs.
    if (filled) {
        b.Mark("pairs").U8(7).I32(pairsId).U8(0).I32(1).Mark("pairs-length").I32(n).U8(3);
        b.Str(kPair);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t pairId = -(pairBase + 2 * i);
            const int32_t keyId = -(pairBase + 1 + 2 * i);
            b.Mark("pair" + std::to_string(i));
            if (i == 0) {
                b.U8(4).I32(pairId).Str(kPair).I32(2).Str("key").Str("value");
                b.U8(4).U8(0).Str("MaterialType").I32(2).U8(8);
                b.Mark("key0").U8(5).I32(keyId).Str("MaterialType").I32(1).Str("value__");
                b.U8(0).U8(8).I32(2);
            } else {
                b.U8(1).I32(pairId).I32(-pairBase);
                b.Mark("key" + std::to_string(i)).U8(1).I32(keyId).I32(-(pairBase + 1));
            }
            b.Mark("kind" + std::to_string(i)).I32(f.pairs[static_cast<size_t>(i)].first);
            b.I32(f.pairs[static_cast<size_t>(i)].second);
        }
    }

    // Row 8: the list storage, slot by slot; consecutive nulls (null ids, then the empty
    // slots after the last id) form one run.
    if (L) {
        b.Mark("items").U8(17).I32(7).Mark("items-length").I32(f.capacity);
        int32_t id = 8 + 2 * n;
        auto nullRun = [&b](int32_t count) {
            if (count == 1) {
                b.U8(10);
            } else if (count >= 2 && count <= 255) {
                b.U8(13).U8(static_cast<uint8_t>(count));
            } else if (count > 255) {
                b.U8(14).I32(count);
            }
        };
        int32_t nulls = 0;
        for (size_t i = 0; i < f.ids.size(); ++i) {
            if (std::find(f.nullIds.begin(), f.nullIds.end(), i) != f.nullIds.end()) {
                ++nulls;
                continue;
            }
            if (nulls > 0) {
                b.Mark("null-ids");
                nullRun(nulls);
                nulls = 0;
            }
            b.U8(6).I32(id++).Str(f.ids[i]);
        }
        nulls += f.capacity - static_cast<int32_t>(f.ids.size());
        b.Mark("nulls");
        nullRun(nulls);
    }
    b.Mark("end").U8(11);
    return b;
}

// The unlockable table: root 1, the paid amounts as id 3 or null.
inline NrbfBytes BuildUnlockableFile(bool unlocked, std::optional<std::vector<int32_t>> paid) {
    NrbfBytes b;
    Preamble(b);
    b.Mark("root").U8(5).I32(1).Mark("root-name").Str("UnlockableController+SavedGame").I32(2);
    b.Str("Unlocked").Str("PaidMaterials").U8(0).U8(7).U8(1).U8(8).I32(2);
    b.U8(unlocked);
    if (paid) {
        b.Mark("paid-ref").U8(9).I32(3);
        b.Mark("array").U8(15).I32(3).Mark("array-length").I32(static_cast<int32_t>(paid->size()));
        b.U8(8);
        for (int32_t v : *paid) {
            b.I32(v);
        }
    } else {
        b.U8(10);
    }
    b.Mark("end").U8(11);
    return b;
}

// The grave table: root 1, the state in place as -3, the progress.
inline NrbfBytes BuildGraveFile(int32_t state, float progress) {
    NrbfBytes b;
    Preamble(b);
    b.Mark("root").U8(5).I32(1).Mark("root-name").Str("GraveController+SaveGrave").I32(2);
    b.Str("graveState").Str("digProgress").U8(4).U8(0);
    b.Str("GraveController+GraveState").I32(2).U8(11).I32(2);
    b.Mark("state").U8(5).I32(-3).Str("GraveController+GraveState").I32(1).Str("value__");
    b.U8(0).U8(8).I32(2).Mark("state-value").I32(state);
    b.Mark("progress").F32(progress);
    b.Mark("end").U8(11);
    return b;
}

}  // namespace tw::test
