// Loading the game's own small files beside the save records (machine files, grave pay-outs,
// picked coins, the worker's stack): all through Storage, so they read as the game last saved
// them, and all with the same rules. A file over its size cap or with content its parser
// refuses is moved into rejected/ with one line naming the file and the field, and reads as
// absent; one the device will not give is left in place, and Storage does not save over it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/Result.h"
#include "platform/storage/Storage.h"

namespace tw {

/// The file `name` of the data folder parsed by `parse` (a callable taking the bytes and
/// returning Result<T>), or nothing when it is missing, unreadable or refused. Bytes over
/// `maxBytes` are refused before `parse` sees them. `existed` (when given) says whether there
/// was a file under the name at all, usable or not.
template <typename T, typename Parse>
std::optional<T> LoadSideFile(World& world, std::string_view name, size_t maxBytes, Parse parse,
                              bool* existed = nullptr) {
    Storage& storage = world.System<Storage>();
    SaveFile file = storage.Load(name);
    if (existed)
        *existed = file.state != SaveFile::State::Missing;
    Result<T> parsed = Error{file.error};
    if (file.state == SaveFile::State::Read)
        parsed = file.bytes.size() > maxBytes
                     ? Result<T>(Error{std::to_string(file.bytes.size()) + " bytes, above the " +
                                       std::to_string(maxBytes) + " this file can take"})
                     : parse(std::span<const uint8_t>(file.bytes));
    if (parsed)
        return std::move(parsed).value();
    if (file.state == SaveFile::State::Read || file.state == SaveFile::State::Rejected)
        storage.Reject(name, parsed.error());
    return std::nullopt;
}

/// The list of a file that holds {"<key>": [...]} and nothing else, parsed with bounded
/// nesting and strings of at most `maxString` bytes; an error names the field.
Result<nlohmann::json> ParseListFile(std::span<const uint8_t> bytes, std::string_view file,
                                     std::string_view key, size_t maxString);

}  // namespace tw
