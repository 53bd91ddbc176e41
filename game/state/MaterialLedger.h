// The ledger: material kind -> count, kept in order of first insertion. Besides the entries it
// carries the two numbers a save file stores for the map, its change counter ("Version") and
// its bucket-table size ("HashSize"), and evolves them the way the save format's map type
// does, so a loaded file is written back byte for byte and later changes continue the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "game/state/MaterialType.h"
#include "platform/core/Result.h"

namespace tw {

class MaterialLedger {
public:
    struct Entry {
        MaterialType kind;
        int32_t count;
        bool operator==(const Entry&) const = default;
    };

    /// An empty map that has never held an entry: Version 0, HashSize 0.
    MaterialLedger() = default;

    /// No map at all (the record's member is null in its file). Reads find nothing; the
    /// first Set creates an empty map and inserts into it.
    static MaterialLedger Absent();

    /// Rebuilds a stored map: starts from a table of `hashSize` buckets, inserts `entries`
    /// in order (growing the table as any insertion would), then takes `version` as the
    /// change counter. Fails on a repeated kind, a negative size, or entries with size 0.
    static Result<MaterialLedger> Restore(int32_t version, int32_t hashSize,
                                          std::span<const Entry> entries);

    /// True for the null map of Absent(); false for every real map, empty or not.
    bool IsAbsent() const { return absent_; }

    /// The count of `kind`, or null when the kind has no entry.
    /// Lifetime: valid until the next Set on this ledger.
    const int32_t* Find(MaterialType kind) const;
    bool Contains(MaterialType kind) const { return Find(kind) != nullptr; }

    /// Replaces the count of `kind` in place, or appends an entry for it; either way the
    /// change counter goes up by one. Returns `count`.
    int32_t Set(MaterialType kind, int32_t count);

    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    /// Entries in insertion order. Lifetime: valid until the next Set.
    std::span<const Entry> Entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    /// Change counter: +1 per insertion and per replacement, wrapping like a 32-bit int.
    int32_t Version() const { return version_; }
    /// Bucket-table size: 0 until the first insertion, then 3, growing through the primes
    /// 7, 17, ... whenever an insertion finds the table full.
    int32_t HashSize() const { return hashSize_; }

    bool operator==(const MaterialLedger&) const = default;

private:
    std::vector<Entry> entries_;
    int32_t version_ = 0;
    int32_t hashSize_ = 0;
    bool absent_ = false;
};

}  // namespace tw
