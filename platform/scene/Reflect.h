// Stored fields and callable methods of component types, by name, for the scene loader.
//
// A component registers itself next to its class:
//
//   void OreController::Reflect(tw::TypeBuilder<OreController>& t) {
//       t.Field("capacity", &OreController::capacity);
//       t.Method("MineOneMaterial", &OreController::MineOneMaterial);
//   }
//   TW_REGISTER_COMPONENT(OreController)
//
// A plain record used as a field type (a list entry, a nested setting) gives itself a
// `static void Reflect(tw::RecordBuilder<R>&)`; an asset type (a material definition)
// does the same and is then referred to as `const R*` by asset path.
// An enumeration names its values with TW_ENUM_NAMES.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/MessageText.h"
#include "platform/core/Result.h"

namespace tw {

using Json = nlohmann::json;
class LoadContext;
class Template;

// --- Enumerations ------------------------------------------------------------------------

template <typename E>
struct EnumTraits;  // static const std::vector<std::pair<std::string_view, E>>& Entries();

#define TW_ENUM_NAMES(E, ...)                                                           \
    template <>                                                                         \
    struct tw::EnumTraits<E> {                                                          \
        static const std::vector<std::pair<std::string_view, E>>& Entries() {           \
            static const std::vector<std::pair<std::string_view, E>> e = {__VA_ARGS__}; \
            return e;                                                                   \
        }                                                                               \
    };

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::Entries();
};

template <NamedEnum E>
std::string_view EnumName(E value) {
    for (auto& [n, v] : EnumTraits<E>::Entries())
        if (v == value)
            return n;
    return {};
}

// --- Field codecs ------------------------------------------------------------------------

/// How a field type reads from scene data. `Read` may defer work (references) to the
/// context, which runs it after the whole file has been read.
template <typename T, typename Enable = void>
struct FieldCodec;

template <typename R>
class RecordBuilder;

template <typename R>
concept Record = requires(RecordBuilder<R>& b) {
    R::Reflect(b);
};

/// One stored field of a record or component type.
template <typename Owner>
struct FieldEntry {
    std::string name;
    std::function<Status(Owner&, const Json&, LoadContext&)> read;
};

template <typename R>
class RecordBuilder {
public:
    template <typename M>
    RecordBuilder& Field(std::string name, M R::*member) {
        fields.push_back({std::move(name), [member](R& r, const Json& j, LoadContext& ctx) {
                              return FieldCodec<M>::Read(j, r.*member, ctx);
                          }});
        return *this;
    }
    std::vector<FieldEntry<R>> fields;
};

template <typename R>
const std::vector<FieldEntry<R>>& RecordFields() {
    static const std::vector<FieldEntry<R>> fields = [] {
        RecordBuilder<R> b;
        R::Reflect(b);
        return std::move(b.fields);
    }();
    return fields;
}

/// Loader state for one file: where we are (for messages), the deferred reference
/// resolutions, and the objects references may name.
class LoadContext {
public:
    LoadContext(World& world, std::string file) : world_(world), file_(std::move(file)) {}

    World& world() const { return world_; }
    const std::string& file() const { return file_; }

    /// "FILE: OBJECT: FIELD: what" — every loader message has this shape.
    Error Fail(std::string_view what) const;

    /// Where the loader is, for messages; restored by the guard.
    struct Where {
        std::string objectPath;
        std::string field;
    };
    Where& where() { return where_; }

    /// Runs after the whole file has been read and built.
    void Defer(std::function<Status()> fn);
    /// Deferred work that keeps the current location for its messages.
    void DeferHere(std::function<Status(LoadContext&)> fn);
    Status RunDeferred();

    /// Resolves "/Root/Child" among the objects of the file (or template) being built.
    GameObject* ResolveObject(std::string_view path) const;
    /// Objects that paths may name, by the name they had in the file.
    void AddScopeRoot(std::string name, GameObject* obj) {
        scope_.emplace_back(std::move(name), obj);
    }

    /// Reads one record's fields from a JSON object, rejecting unknown keys.
    template <typename R>
    Status ReadRecord(const Json& j, R& r, std::initializer_list<std::string_view> skip = {});

private:
    World& world_;
    std::string file_;
    Where where_;
    std::vector<std::function<Status()>> deferred_;
    std::vector<std::pair<std::string, GameObject*>> scope_;
};

// Scalars.
template <>
struct FieldCodec<bool> {
    static Status Read(const Json& j, bool& v, LoadContext& ctx) {
        if (!j.is_boolean())
            return ctx.Fail("expected true or false");
        v = j.get<bool>();
        return {};
    }
};
template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Status Read(const Json& j, T& v, LoadContext& ctx) {
        using Limits = std::numeric_limits<T>;
        if (j.is_number_unsigned()) {
            // Read unsigned first: above the signed range a signed read would wrap around.
            const auto x = j.get<uint64_t>();
            if (x > static_cast<uint64_t>(Limits::max()))
                return ctx.Fail("number out of range");
            v = static_cast<T>(x);
            return {};
        }
        if (j.is_number_integer()) {
            const auto x = j.get<int64_t>();
            if (x < static_cast<int64_t>(Limits::min()) ||
                (x > 0 && static_cast<uint64_t>(x) > static_cast<uint64_t>(Limits::max())))
                return ctx.Fail("number out of range");
            v = static_cast<T>(x);
            return {};
        }
        if (j.is_number_float()) {
            // 1e400 reads as infinite, and digits past 64 bits as a float: both too large.
            const double d = j.get<double>();
            if (!std::isfinite(d) || d >= 0x1p63 || d < -0x1p63)
                return ctx.Fail("number out of range");
        }
        return ctx.Fail("expected a whole number");
    }
};
/// A number that fits a float or double field: finite and within the type's range, so a
/// position or a mass cannot turn infinite in the physics.
template <typename T>
Status ReadFiniteNumber(const Json& j, T& v, LoadContext& ctx, std::string_view expected) {
    if (!j.is_number())
        return ctx.Fail(expected);
    const double d = j.get<double>();
    if (!std::isfinite(d) || d > static_cast<double>(std::numeric_limits<T>::max()) ||
        d < -static_cast<double>(std::numeric_limits<T>::max()))
        return ctx.Fail("number out of range");
    v = static_cast<T>(d);
    return {};
}
template <typename T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Status Read(const Json& j, T& v, LoadContext& ctx) {
        return ReadFiniteNumber(j, v, ctx, "expected a number");
    }
};
template <>
struct FieldCodec<std::string> {
    static Status Read(const Json& j, std::string& v, LoadContext& ctx) {
        if (!j.is_string())
            return ctx.Fail("expected a string");
        v = j.get<std::string>();
        return {};
    }
};
template <int N>
Status ReadVec(const Json& j, glm::vec<N, float>& v, LoadContext& ctx) {
    if (!j.is_array() || j.size() != static_cast<size_t>(N))
        return ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i)
        if (Status s = ReadFiniteNumber(j[i], v[i], ctx, "expected an array of numbers"); !s)
            return s;
    return {};
}
template <>
struct FieldCodec<Vec2> {
    static Status Read(const Json& j, Vec2& v, LoadContext& ctx) { return ReadVec<2>(j, v, ctx); }
};
template <>
struct FieldCodec<Vec3> {
    static Status Read(const Json& j, Vec3& v, LoadContext& ctx) { return ReadVec<3>(j, v, ctx); }
};
template <>
struct FieldCodec<Vec4> {
    /// Colours may be written "#rrggbb" or "#rrggbbaa" as well as [r, g, b, a].
    static Status Read(const Json& j, Vec4& v, LoadContext& ctx);
};

template <typename E>
struct FieldCodec<E, std::enable_if_t<NamedEnum<E>>> {
    static Status Read(const Json& j, E& v, LoadContext& ctx) {
        if (!j.is_string())
            return ctx.Fail("expected an enumeration name");
        const std::string s = j.get<std::string>();
        for (auto& [n, val] : EnumTraits<E>::Entries())
            if (n == s) {
                v = val;
                return {};
            }
        std::string names;
        for (auto& [n, val] : EnumTraits<E>::Entries())
            names += (names.empty() ? "" : ", ") + std::string(n);
        return ctx.Fail("unknown name " + QuoteText(s) + " (one of: " + names + ")");
    }
};

/// Longest list a field takes; level data's longest today has a few dozen entries.
inline constexpr size_t kMaxListEntries = 10000;

template <typename T>
struct FieldCodec<std::vector<T>> {
    static Status Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array())
            return ctx.Fail("expected an array");
        // Sized before its entries are read: the cap keeps a long list of small values in
        // the file from asking for a huge block of large entries.
        if (j.size() > kMaxListEntries)
            return ctx.Fail("a list of " + std::to_string(j.size()) + " entries, more than the " +
                            std::to_string(kMaxListEntries) + " allowed");
        v.clear();
        v.resize(j.size());  // sized once: deferred references write into these slots
        const std::string base = ctx.where().field;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.where().field = base + "[" + std::to_string(i) + "]";
            if (Status s = FieldCodec<T>::Read(j[i], v[i], ctx); !s)
                return s;
        }
        ctx.where().field = base;
        return {};
    }
};

template <typename R>
struct FieldCodec<R, std::enable_if_t<Record<R> && !std::is_base_of_v<Component, R>>> {
    static Status Read(const Json& j, R& r, LoadContext& ctx) { return ctx.ReadRecord(j, r); }
};

// References to objects and components: "/Root/Child" in the same file, or null.
template <>
struct FieldCodec<Ref<GameObject>> {
    static Status Read(const Json& j, Ref<GameObject>& v, LoadContext& ctx);
};
Status ResolveComponentRef(const Json& j, LoadContext& ctx, std::type_index type,
                           std::function<bool(GameObject&)> assign);
template <typename T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static Status Read(const Json& j, Ref<T>& v, LoadContext& ctx) {
        v.reset();
        return ResolveComponentRef(j, ctx, typeid(T), [&v](GameObject& o) {
            v = Ref<T>(o.GetComponent<T>());
            return static_cast<bool>(v);
        });
    }
};

// Scene-bound events: [{"target": "/Path", "component": "Type", "method": "Name"}].
template <>
struct FieldCodec<Event> {
    static Status Read(const Json& j, Event& v, LoadContext& ctx);
};

// Assets by path: "materials/Wood", "templates/Marker".
template <>
struct FieldCodec<const Template*> {
    static Status Read(const Json& j, const Template*& v, LoadContext& ctx);
};
Status ReadAssetPath(const Json& j, LoadContext& ctx, std::string& out);
template <typename A>
struct FieldCodec<const A*, std::enable_if_t<Record<A>>> {
    static Status Read(const Json& j, const A*& v, LoadContext& ctx);  // in Assets.h
};

// --- Component types ---------------------------------------------------------------------

struct ComponentInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldEntry<Component>> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
};

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentInfo& info) : info_(info) {}
    template <typename M>
    TypeBuilder& Field(std::string name, M T::*member) {
        info_.fields.push_back(
            {std::move(name), [member](Component& c, const Json& j, LoadContext& ctx) {
                 return FieldCodec<M>::Read(j, static_cast<T&>(c).*member, ctx);
             }});
        return *this;
    }
    /// A parameterless method that scene events may call.
    TypeBuilder& Method(std::string name, void (T::*fn)()) {
        info_.methods[std::move(name)] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }

private:
    ComponentInfo& info_;
};

class ComponentRegistry {
public:
    static ComponentRegistry& Instance();

    template <typename T>
    bool Register(std::string name, void (*reflect)(TypeBuilder<T>&)) {
        auto info = std::make_unique<ComponentInfo>();
        info->name = name;
        info->type = typeid(T);
        info->create = [] { return std::make_unique<T>(); };
        TypeBuilder<T> b(*info);
        reflect(b);
        Add(std::move(info));
        return true;
    }
    const ComponentInfo* Find(std::string_view name) const;
    const ComponentInfo* Find(std::type_index type) const;
    /// Registered name of a component's type, or "" for an unregistered one.
    std::string_view NameOf(const Component& c) const;

private:
    void Add(std::unique_ptr<ComponentInfo> info);
    std::map<std::string, std::unique_ptr<ComponentInfo>, std::less<>> byName_;
    std::unordered_map<std::type_index, ComponentInfo*> byType_;
};

#define TW_REGISTER_COMPONENT(T)          \
    static const bool tw_registered_##T = \
        ::tw::ComponentRegistry::Instance().Register<T>(#T, &T::Reflect);

// --- Inline definitions --------------------------------------------------------------------

template <typename R>
Status LoadContext::ReadRecord(const Json& j, R& r, std::initializer_list<std::string_view> skip) {
    if (!j.is_object())
        return Fail("expected an object");
    const std::string base = where_.field;
    const auto& fields = RecordFields<R>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool skipped = false;
        for (auto s : skip)
            skipped |= it.key() == s;
        if (skipped)
            continue;
        const FieldEntry<R>* f = nullptr;
        for (auto& e : fields)
            if (e.name == it.key())
                f = &e;
        where_.field = base.empty() ? it.key() : base + "." + it.key();
        if (!f)
            return Fail("unknown field");
        if (Status s = f->read(r, it.value(), *this); !s)
            return s;
    }
    where_.field = base;
    return {};
}

}  // namespace tw

// Asset references need the asset database's definitions wherever fields are registered.
#include "platform/scene/Assets.h"
