/*
 * Stores a material's named integer and float properties and reads them from level data. Reading
 * merges into the existing object: keys present in the JSON overwrite, the rest stay. While
 * reading, the context's field path follows the current key so that a failure is reported against
 * it.
 */
#include "platform/ui/MaterialInstance.h"

namespace tw {

void MaterialInstance::SetInt(std::string_view name, int32_t value) {
    // The map's transparent comparison looks up the view directly; a string is built only when the
    // name is new.
    auto it = ints_.find(name);
    if (it == ints_.end())
        ints_.emplace(std::string(name), value);
    else
        it->second = value;
}

int32_t MaterialInstance::GetInt(std::string_view name) const {
    auto it = ints_.find(name);
    // A stored 0 looks the same as a missing property; HasInt() tells them apart.
    return it == ints_.end() ? 0 : it->second;
}

void MaterialInstance::SetFloat(std::string_view name, float value) {
    auto it = floats_.find(name);
    if (it == floats_.end())
        floats_.emplace(std::string(name), value);
    else
        it->second = value;
}

float MaterialInstance::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0 : it->second;
}

namespace {

template <typename T>
Status ReadProperties(const Json& j, std::map<std::string, T, std::less<>>& out, LoadContext& ctx) {
    if (!j.is_object())
        return ctx.Fail("expected an object of property names and values");
    // Each key extends this saved path, not the previous key's: "ints" gives "ints._Arc2". Success
    // restores it, while failure leaves it at the offending key.
    const std::string base = ctx.where().field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        ctx.where().field = base + "." + it.key();
        // Read into a temporary, so a value that fails never reaches the map; properties read
        // before it remain.
        T value{};
        if (Status s = FieldCodec<T>::Read(it.value(), value, ctx); !s)
            return s;
        out.insert_or_assign(it.key(), value);
    }
    ctx.where().field = base;
    return {};
}

}  // namespace

Status FieldCodec<MaterialInstance>::Read(const Json& j, MaterialInstance& v, LoadContext& ctx) {
    if (!j.is_object())
        return ctx.Fail("expected {\"shader\": NAME, \"ints\": {...}, \"floats\": {...}}");
    const std::string base = ctx.where().field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        ctx.where().field = base + "." + it.key();
        Status s;
        if (it.key() == "shader")
            s = FieldCodec<std::string>::Read(it.value(), v.shader, ctx);
        else if (it.key() == "ints")
            s = ReadProperties(it.value(), v.ints_, ctx);
        else if (it.key() == "floats")
            s = ReadProperties(it.value(), v.floats_, ctx);
        else
            s = ctx.Fail("unknown field (one of: shader, ints, floats)");
        // Stops at the first error, with fields already read left changed in `v`.
        if (!s)
            return s;
    }
    ctx.where().field = base;
    return {};
}

}  // namespace tw
