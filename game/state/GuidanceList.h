// Ids of completed guidance items, in order of completion. Like the ledger, it carries what
// the save file stores for the list beyond its ids, the storage capacity and the change
// counter, and evolves them as the save format's list type does. A list read from a file may
// hold null ids (a guidance item that had no id when it was recorded); they keep their place,
// read as "" in Ids() and never match Contains.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace tw {

class GuidanceList {
public:
    /// A list that has never held an id: capacity 0, version 0.
    GuidanceList() = default;

    /// Rebuilds a stored list. `nullIds` are the indices (ascending) of the ids that are null;
    /// their strings in `ids` must be empty. Fails when `capacity` is negative or below the
    /// number of ids, or an index is out of order or range.
    static Result<GuidanceList> Restore(std::vector<std::string> ids, int32_t capacity,
                                        int32_t version, std::vector<uint32_t> nullIds = {});

    /// Appends `id` (duplicates are the caller's business). A full list grows its capacity
    /// to 4, then doubles it; the version goes up by one.
    void Add(std::string id);
    bool Contains(std::string_view id) const;

    /// Lifetime: valid until the next Add.
    const std::vector<std::string>& Ids() const { return ids_; }
    size_t Size() const { return ids_.size(); }
    /// Indices of the null ids, ascending; empty for every list the game builds itself.
    const std::vector<uint32_t>& NullIds() const { return nullIds_; }
    bool IsNull(size_t index) const;

    /// Slots of the stored array, at least Size(); the slots past the ids are empty.
    int32_t Capacity() const { return capacity_; }
    /// Change counter: +1 per Add, wrapping like a 32-bit int.
    int32_t Version() const { return version_; }

    bool operator==(const GuidanceList&) const = default;

private:
    std::vector<std::string> ids_;
    std::vector<uint32_t> nullIds_;
    int32_t capacity_ = 0;
    int32_t version_ = 0;
};

}  // namespace tw
