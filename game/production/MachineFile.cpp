/*
 * Reads and writes the small JSON files in which machines keep named counts and a stock list.
 * Loading goes through LoadSideFile, which is handed a parser that applies the general format
 * rules first and the calling machine's own check second. Saving encodes the same structure and
 * passes the bytes to Storage.
 */
#include "game/production/MachineFile.h"

#include <cstdio>
#include <limits>

#include "game/state/SideFile.h"
#include "platform/core/World.h"
#include "platform/scene/Reflect.h"
#include "platform/storage/Storage.h"

namespace tw {

namespace {
// The error text in ParseMachineFile spells this number out, so change both together.
constexpr size_t kMaxStockEntries = 256;

bool ReadCount(const Json& j, int32_t& out) {
    if (!j.is_number_integer())
        return false;
    // Read as 64 bits so the range test comes before the narrowing: 2147483648 and -1 are refused
    // instead of wrapping. On failure `out` is left untouched.
    const auto v = j.get<int64_t>();
    if (v < 0 || v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}
}  // namespace

std::string MachineFileName(std::string_view key, std::string_view suffix) {
    std::string name = "/";
    // Separators are replaced so that a key cannot lead into another folder: "a/b" gives "/a_b"
    // plus the suffix, and ".." gives "/.._" plus the suffix.
    for (char c : key)
        name += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    if (key.empty() || key == "." || key == "..")
        name += "_";
    name += suffix;
    return name;
}

Result<MachineFile> ParseMachineFile(std::span<const uint8_t> bytes,
                                     const std::vector<std::string>& required) {
    if (bytes.size() > kMachineFileMaxBytes)
        return Error{std::to_string(bytes.size()) + " bytes, above the " +
                     std::to_string(kMachineFileMaxBytes) + " a machine file can take"};
    // With exceptions turned off, malformed text comes back as a discarded value, tested next.
    const Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return Error{"not a JSON object"};
    MachineFile file;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "stock") {
            if (!it->is_array() || it->size() > kMaxStockEntries)
                return Error{"field \"stock\": expected an array of at most 256 counts"};
            for (const Json& v : *it) {
                int32_t n = 0;
                if (!ReadCount(v, n))
                    return Error{"field \"stock\": expected whole numbers from 0"};
                file.stock.push_back(n);
            }
            // The stock never enters `values`, so naming "stock" in `required` would always report
            // it missing.
            continue;
        }
        int32_t n = 0;
        if (!ReadCount(*it, n))
            return Error{"field \"" + it.key() + "\": expected a whole number from 0"};
        // Unknown names are kept too, provided they hold counts; one text or fractional field
        // refuses the whole file.
        file.values[it.key()] = n;
    }
    for (const std::string& field : required)
        if (!file.values.contains(field))
            return Error{"field \"" + field + "\" is missing"};
    return file;
}

std::optional<MachineFile> LoadMachineFile(World& world, const std::string& name,
                                           const std::vector<std::string>& required,
                                           const MachineFileCheck& check, bool* existed) {
    return LoadSideFile<MachineFile>(
        world, name, kMachineFileMaxBytes,
        [&](std::span<const uint8_t> bytes) -> Result<MachineFile> {
            Result<MachineFile> file = ParseMachineFile(bytes, required);
            // The machine's check sees only files that parsed with their required fields present;
            // an empty check is skipped.
            if (file && check)
                if (Status fits = check(file.value()); !fits)
                    return Error{fits.error()};
            return file;
        },
        existed);
}

std::string EncodeMachineFile(const MachineFile& file) {
    Json j = Json::object();
    for (const auto& [k, v] : file.values)
        j[k] = v;
    // An empty stock is left out, and reading a file without the field gives an empty stock again.
    if (!file.stock.empty())
        j["stock"] = file.stock;
    return j.dump() + "\n";
}

void SaveMachineFile(World& world, const std::string& name, const MachineFile& file) {
    const std::string text = EncodeMachineFile(file);
    if (Status s =
            world.System<Storage>().Save(name, std::vector<uint8_t>(text.begin(), text.end()));
        !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

}  // namespace tw
