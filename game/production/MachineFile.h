// The machines' own small files beside the three save formats: a few named whole numbers
// as a JSON object ({"version": 1, "pending": 3}). Written through Storage like every save;
// read with a size cap. A damaged file, or one whose numbers the machine cannot hold, is
// reported in one line naming the file and the field, moved into rejected/ so nothing is
// written over it, and read as absent; one the device will not give is left in place and not
// saved over this run.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace tw {

class World;

struct MachineFile {
    /// Field values by name; every value a 32-bit whole number >= 0.
    std::map<std::string, int32_t> values;
    /// Stock per recipe entry (product machines), in recipe order.
    std::vector<int32_t> stock;

    int32_t Get(const std::string& field) const {
        auto it = values.find(field);
        return it == values.end() ? 0 : it->second;
    }
};

/// Far above any real machine file, far below anything worth reading.
inline constexpr size_t kMachineFileMaxBytes = 4096;

/// "/<key><suffix>", with characters that cannot stand in a file name replaced by '_'.
std::string MachineFileName(std::string_view key, std::string_view suffix);

/// The machine file in `bytes`, or the reason (naming the field) it is refused: over
/// kMachineFileMaxBytes, not a JSON object, `required` fields missing, a value that is not a
/// whole number in 0..INT32_MAX, stock longer than 256.
Result<MachineFile> ParseMachineFile(std::span<const uint8_t> bytes,
                                     const std::vector<std::string>& required);

/// Checks a parsed file against the machine that reads it (limits of the level data).
using MachineFileCheck = std::function<Status(const MachineFile&)>;

/// The file `name` of the data folder, or nothing when it does not exist or is refused (by
/// ParseMachineFile or by `check`). `existed` (when given) says whether there was a file
/// under the name at all, read or not: a machine that wrote one has run before.
std::optional<MachineFile> LoadMachineFile(World& world, const std::string& name,
                                           const std::vector<std::string>& required,
                                           const MachineFileCheck& check = {},
                                           bool* existed = nullptr);

/// The file's bytes as SaveMachineFile writes them: ParseMachineFile reads them back as `file`.
std::string EncodeMachineFile(const MachineFile& file);

/// Asks Storage to write `file` under `name`; a refused save is reported on stderr.
void SaveMachineFile(World& world, const std::string& name, const MachineFile& file);

}  // namespace tw
