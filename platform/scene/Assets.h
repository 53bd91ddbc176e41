// Level data on disk: scenes, templates and definition assets (material definitions,
// sprites) as JSON under the asset folder. Assets are loaded once, on first use, and shared
// read-only for the life of the world.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/core/World.h"
#include "platform/scene/Reflect.h"

namespace tw {

/// True for a name made of letters, digits, '_', '-', ' ', '.' and '/' separators, with no
/// empty, "." or ".." part and no leading '/': level data cannot name a file outside the
/// asset folder.
bool IsSafeAssetPath(std::string_view path);

/// A stored object tree from which copies are spawned (World::Instantiate).
class Template {
public:
    Template(std::string path, std::string file, Json object)
        : path_(std::move(path)), file_(std::move(file)), object_(std::move(object)) {}

    const std::string& path() const { return path_; }
    /// A fresh detached copy, fields filled and references resolved inside the copy; no
    /// callbacks have run on it.
    Result<std::unique_ptr<GameObject>> Build(World& world) const;

private:
    std::string path_;
    std::string file_;
    Json object_;
};

class AssetDatabase {
public:
    AssetDatabase(World& world, std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    /// A definition asset of type A from "<root>/<path>.json". A type with a
    /// `Status Check(LoadContext&) const` has it run once its fields are read.
    template <typename A>
    Result<const A*> Load(std::string_view path);
    /// A template from "<root>/<path>.json", checked by building it once.
    Result<const Template*> LoadTemplate(std::string_view path);

    /// Reads and parses "<root>/<relative>"; messages name the file.
    Result<Json> ReadJson(std::string_view relative) const;

private:
    // Assets name assets, each read while the one naming it is still being read: a long
    // enough chain of distinct files would exhaust the stack, so the chain is bounded.
    static constexpr int kMaxNesting = 32;
    class NestingGuard {
    public:
        explicit NestingGuard(AssetDatabase& db) : db_(db) { ++db_.nesting_; }
        ~NestingGuard() { --db_.nesting_; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;
        explicit operator bool() const { return db_.nesting_ <= kMaxNesting; }

    private:
        AssetDatabase& db_;
    };
    std::string NestedTooDeep(std::string_view path) const;

    World& world_;
    std::filesystem::path root_;
    int nesting_ = 0;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
};

template <typename A>
Result<const A*> AssetDatabase::Load(std::string_view path) {
    if (!IsSafeAssetPath(path))
        return Error{"asset path " + QuoteText(path) + " is not allowed"};
    const auto key = std::make_pair(std::type_index(typeid(A)), std::string(path));
    if (auto it = cache_.find(key); it != cache_.end())
        return static_cast<const A*>(it->second.get());
    NestingGuard nested(*this);
    if (!nested)
        return Error{NestedTooDeep(path)};
    const std::string file = std::string(path) + ".json";
    auto json = ReadJson(file);
    if (!json)
        return Error{json.error()};
    // Cached before its fields are read, so assets may refer to each other in a cycle
    // (a material's item template names the material back).
    auto asset = std::make_shared<A>();
    cache_[key] = asset;
    LoadContext ctx(world_, (root_ / file).string());
    ctx.where().objectPath = std::string(path);
    Status s = ctx.ReadRecord(json.value(), *asset);
    if (s)
        s = ctx.RunDeferred();
    if constexpr (requires(const A& a, LoadContext& c) { a.Check(c); }) {
        if (s)
            s = asset->Check(ctx);
    }
    if (!s) {
        cache_.erase(key);
        return Error{s.error()};
    }
    return static_cast<const A*>(asset.get());
}

template <typename A>
Status FieldCodec<const A*, std::enable_if_t<Record<A>>>::Read(const Json& j, const A*& v,
                                                               LoadContext& ctx) {
    v = nullptr;
    if (j.is_null())
        return {};
    std::string path;
    if (Status s = ReadAssetPath(j, ctx, path); !s)
        return s;
    // Deferred, so a file can be read whole before the assets it names are opened.
    ctx.DeferHere([&v, path](LoadContext& c) -> Status {
        auto r = c.world().assets().Load<A>(path);
        if (!r)
            return c.Fail(r.error());
        v = r.value();
        return {};
    });
    return {};
}

}  // namespace tw
