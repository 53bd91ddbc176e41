/*
 * Turns JSON files below the asset folder into shared Template objects, from which object trees
 * are spawned. LoadTemplate checks the path, looks in the cache, reads the file and makes one
 * trial copy through Template::Build; a failure at any of these steps comes back as an Error. The
 * cache and the nesting count are shared with the header's Load, so a chain that mixes templates
 * with other assets counts against one limit.
 */
#include "platform/scene/Assets.h"

#include "platform/core/World.h"
#include "platform/scene/JsonReader.h"
#include "platform/scene/SceneLoader.h"

namespace tw {

bool IsSafeAssetPath(std::string_view path) {
    if (path.empty() || path.size() > 200 || path.front() == '/')
        return false;
    size_t start = 0;
    // Runs once more when start equals the size, which catches a trailing slash: in "wood/" the
    // slash is at 4, start becomes 5, and the empty last part is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ' ';
            if (!ok)
                return false;
        }
        start = end + 1;
    }
    return true;
}

AssetDatabase::AssetDatabase(World& world, std::filesystem::path root)
    : world_(world), root_(std::move(root)) {}

Result<Json> AssetDatabase::ReadJson(std::string_view relative) const {
    const std::filesystem::path file = root_ / std::filesystem::path(std::string(relative));
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec)))
        return Error{file.string() + ": cannot open the file"};
    return ReadJsonFile(file, kMaxLevelFileBytes);
}

std::string AssetDatabase::NestedTooDeep(std::string_view path) const {
    return (root_ / (std::string(path) + ".json")).string() + ": (file): named at the end of " +
           "a chain of more than " + std::to_string(kMaxNesting) +
           " assets that each name the next";
}

Result<const Template*> AssetDatabase::LoadTemplate(std::string_view path) {
    if (!IsSafeAssetPath(path))
        return Error{"template path " + QuoteText(path) + " is not allowed"};
    const auto key = std::make_pair(std::type_index(typeid(Template)), std::string(path));
    if (auto it = cache_.find(key); it != cache_.end())
        return static_cast<const Template*>(it->second.get());
    NestingGuard nested(*this);
    if (!nested)
        return Error{NestedTooDeep(path)};
    const std::string rel = std::string(path) + ".json";
    auto json = ReadJson(rel);
    if (!json)
        return Error{json.error()};
    const std::string file = (root_ / rel).string();
    Json& j = json.value();
    // contains() must come before operator[], which on a non-const Json would insert the missing
    // key.
    if (!j.is_object() || j.size() != 1 || !j.contains("template") || !j["template"].is_object())
        return Error{file + ": (file): expected {\"template\": OBJECT}"};
    auto t = std::make_shared<Template>(std::string(path), file, std::move(j["template"]));
    // Cached before the trial build, so a template that names itself, directly or through others,
    // finds this entry instead of being read again up to the nesting limit.
    cache_[key] = t;
    // Build it once now, so a broken template is reported when it is first named and an
    // Instantiate during play cannot fail.
    auto probe = t->Build(world_);
    if (!probe) {
        cache_.erase(key);
        return Error{probe.error()};
    }
    return static_cast<const Template*>(t.get());
}

Result<std::unique_ptr<GameObject>> Template::Build(World& world) const {
    LoadContext ctx(world, file_);
    ObjectBudget budget;
    auto obj = BuildObject(object_, ctx, "");
    if (!obj)
        return obj;
    // ResolveObject searches the scope roots, so the root has to be added before the deferred
    // references run.
    ctx.AddScopeRoot(obj.value()->name, obj.value().get());
    if (Status s = ctx.RunDeferred(); !s)
        return Error{s.error()};
    return obj;
}

}  // namespace tw
