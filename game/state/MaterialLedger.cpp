/*
 * Stores the counts in a plain vector searched from the front, and tracks beside it the version
 * and table size that a hash map would have. Set is where entries are added or changed, and
 * Restore goes through it too, so a rebuilt ledger grows its table by the same rule as one in
 * play. Find leaves the ledger as it is.
 */
#include "game/state/MaterialLedger.h"

#include <algorithm>
#include <array>
#include <string>

namespace tw {
namespace {

// Bucket-table sizes of the save format's map type, smallest first.
constexpr std::array<int32_t, 23> kPrimes = {3,   7,   11,  17,  23,  29,  37,  47,
                                             59,  71,  89,  107, 131, 163, 197, 239,
                                             293, 353, 431, 521, 631, 761, 919};

// Nine kinds can never fill a table past the listed sizes; the search below only keeps the
// function total for sizes read from a file.
static_assert(MaterialTypeCount < kPrimes.back());

bool IsPrime(int64_t n) {
    if (n < 2 || n % 2 == 0) {
        return n == 2;
    }
    for (int64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

// Smallest table size not below `min`.
int32_t TableSizeAtLeast(int64_t min) {
    for (int32_t p : kPrimes) {
        if (p >= min) {
            return p;
        }
    }
    // Tries odd candidates only; min | 1 moves an even minimum up by one.
    for (int64_t n = min | 1; n < INT32_MAX; n += 2) {
        if (IsPrime(n) && (n - 1) % 101 != 0) {
            return static_cast<int32_t>(n);
        }
    }
    return INT32_MAX;
}

// Adds in unsigned arithmetic, where wrapping is defined; INT32_MAX becomes INT32_MIN.
int32_t WrappingIncrement(int32_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(v) + 1u);
}

}  // namespace

MaterialLedger MaterialLedger::Absent() {
    MaterialLedger ledger;
    ledger.absent_ = true;
    return ledger;
}

Result<MaterialLedger> MaterialLedger::Restore(int32_t version, int32_t hashSize,
                                               std::span<const Entry> entries) {
    if (hashSize < 0) {
        return Error{"ledger HashSize " + std::to_string(hashSize) + " is negative"};
    }
    if (hashSize == 0 && !entries.empty()) {
        return Error{"ledger has HashSize 0 but holds " + std::to_string(entries.size()) +
                     " entries"};
    }
    MaterialLedger ledger;
    ledger.hashSize_ = hashSize;
    ledger.entries_.reserve(entries.size());
    for (const Entry& e : entries) {
        // Set would simply overwrite the earlier count, so a repeated kind has to be caught before
        // it.
        if (ledger.Contains(e.kind)) {
            const std::string_view name = MaterialTypeName(e.kind);
            return Error{
                "ledger lists " +
                (name.empty() ? std::to_string(static_cast<int32_t>(e.kind)) : std::string(name)) +
                " twice"};
        }
        ledger.Set(e.kind, e.count);
    }
    // Each Set above raised the counter, so the stored version goes in last.
    ledger.version_ = version;
    return ledger;
}

const int32_t* MaterialLedger::Find(MaterialType kind) const {
    for (const Entry& e : entries_) {
        if (e.kind == kind) {
            return &e.count;
        }
    }
    return nullptr;
}

int32_t MaterialLedger::Set(MaterialType kind, int32_t count) {
    absent_ = false;
    version_ = WrappingIncrement(version_);
    for (Entry& e : entries_) {
        if (e.kind == kind) {
            e.count = count;
            return count;
        }
    }
    if (hashSize_ == 0) {
        hashSize_ = kPrimes.front();
    } else if (entries_.size() >= static_cast<size_t>(hashSize_)) {
        // With 3 entries in a table of 3, the fourth asks for at least 6 and gets 7; in a table of
        // 7, the eighth asks for 14 and gets 17.
        hashSize_ = TableSizeAtLeast(2 * static_cast<int64_t>(entries_.size()));
    }
    entries_.push_back({kind, count});
    return count;
}

}  // namespace tw
