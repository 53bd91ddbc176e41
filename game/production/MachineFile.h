// The machines' own small files beside the three save formats: a few named whole numbers
// as a JSON object ({"version": 1, "pending": 3}). Written through Storage like every save;
// read with a size cap. A damaged file is reported in one line naming the file and the
// field, moved aside so nothing is written over it, and read as absent.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// The file `name` of the data folder, or nothing when it does not exist or is damaged
/// (`required` fields missing, a value negative or out of range, stock longer than 256).
std::optional<MachineFile> LoadMachineFile(World& world, const std::string& name,
                                           const std::vector<std::string>& required);

/// Asks Storage to write `file` under `name`; a refused save is reported on stderr.
void SaveMachineFile(World& world, const std::string& name, const MachineFile& file);

}  // namespace tw
