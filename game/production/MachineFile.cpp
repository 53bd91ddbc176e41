#include "game/production/MachineFile.h"

#include <cstdio>
#include <limits>

#include "platform/core/World.h"
#include "platform/scene/Reflect.h"
#include "platform/storage/Storage.h"

namespace tw {

namespace {
constexpr size_t kMaxStockEntries = 256;

bool ReadCount(const Json& j, int32_t& out) {
    if (!j.is_number_integer())
        return false;
    const auto v = j.get<int64_t>();
    if (v < 0 || v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}
}  // namespace

std::string MachineFileName(std::string_view key, std::string_view suffix) {
    std::string name = "/";
    for (char c : key)
        name += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    if (key.empty() || key == "." || key == "..")
        name += "_";
    name += suffix;
    return name;
}

std::optional<MachineFile> LoadMachineFile(World& world, const std::string& name,
                                           const std::vector<std::string>& required) {
    DataFolder& folder = world.System<Storage>().folder();
    if (!folder.Exists(name))
        return std::nullopt;
    auto reject = [&](const std::string& what) -> std::optional<MachineFile> {
        std::fprintf(stderr, "%s: %s; the file is set aside and the machine starts without it\n",
                     name.c_str(), what.c_str());
        if (auto aside = folder.MoveAside(name); !aside)
            std::fprintf(stderr, "%s\n", aside.error().c_str());
        return std::nullopt;
    };
    auto path = folder.Path(name);
    if (!path)
        return reject(path.error());
    auto bytes = ReadWholeFile(path.value(), kMachineFileMaxBytes);
    if (!bytes)
        return reject(bytes.error());
    const Json j = Json::parse(bytes.value().begin(), bytes.value().end(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return reject("not a JSON object");
    MachineFile file;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "stock") {
            if (!it->is_array() || it->size() > kMaxStockEntries)
                return reject("field \"stock\": expected an array of at most 256 counts");
            for (const Json& v : *it) {
                int32_t n = 0;
                if (!ReadCount(v, n))
                    return reject("field \"stock\": expected whole numbers from 0");
                file.stock.push_back(n);
            }
            continue;
        }
        int32_t n = 0;
        if (!ReadCount(*it, n))
            return reject("field \"" + it.key() + "\": expected a whole number from 0");
        file.values[it.key()] = n;
    }
    for (const std::string& field : required)
        if (!file.values.contains(field))
            return reject("field \"" + field + "\" is missing");
    return file;
}

void SaveMachineFile(World& world, const std::string& name, const MachineFile& file) {
    Json j = Json::object();
    for (const auto& [k, v] : file.values)
        j[k] = v;
    if (!file.stock.empty())
        j["stock"] = file.stock;
    const std::string text = j.dump() + "\n";
    if (Status s =
            world.System<Storage>().Save(name, std::vector<uint8_t>(text.begin(), text.end()));
        !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

}  // namespace tw
