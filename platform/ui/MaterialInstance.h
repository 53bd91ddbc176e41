// A renderer's own material: the drawing program it uses and its named properties (the
// radial fill's "_Arc2" angle, for one). Each renderer holds its own copy, so setting a
// property changes that renderer only.
//
// Level data: "material": {"shader": "RadialFill", "ints": {"_Arc2": 360},
//                          "floats": {"_Softness": 0.5}}
// What a file leaves out keeps its value, property by property, so a template instance can
// override one property of its material.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/scene/Reflect.h"

namespace tw {

class MaterialInstance {
public:
    /// Drawing program named for the renderer; empty for its plain default.
    std::string shader;

    void SetInt(std::string_view name, int32_t value);
    /// The value last set (or given by level data); 0 for a property never set.
    int32_t GetInt(std::string_view name) const;
    bool HasInt(std::string_view name) const { return ints_.find(name) != ints_.end(); }

    void SetFloat(std::string_view name, float value);
    /// The value last set (or given by level data); 0 for a property never set.
    float GetFloat(std::string_view name) const;
    bool HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }

    /// Every integer property, by name, for the renderer.
    const std::map<std::string, int32_t, std::less<>>& ints() const { return ints_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

private:
    friend struct FieldCodec<MaterialInstance>;
    std::map<std::string, int32_t, std::less<>> ints_;
    std::map<std::string, float, std::less<>> floats_;
};

template <>
struct FieldCodec<MaterialInstance> {
    static Status Read(const Json& j, MaterialInstance& v, LoadContext& ctx);
};

}  // namespace tw
