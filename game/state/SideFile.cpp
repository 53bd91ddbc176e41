/*
 * Parses the bytes within tight limits, then accepts just an object whose single member is the
 * wanted array and hands that array back.
 */
#include "game/state/SideFile.h"

#include "platform/scene/JsonReader.h"

namespace tw {

Result<nlohmann::json> ParseListFile(std::span<const uint8_t> bytes, std::string_view file,
                                     std::string_view key, size_t maxString) {
    JsonLimits limits;
    limits.maxDepth = 2;
    limits.maxStringBytes = maxString;
    auto j = ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       file, limits);
    if (!j)
        return Error{j.error()};
    const std::string name(key);
    // The contains test must precede the indexing, which would insert a null for a missing key.
    if (!j->is_object() || j->size() != 1 || !j->contains(name) || !(*j)[name].is_array())
        return Error{"expected {\"" + name + "\": [...]}"};
    return std::move((*j)[name]);
}

}  // namespace tw
