// The name of a model in the MeshLibrary, as level data writes it ("tree", "tile"). The scene
// loader rejects a name that is not a model, listing the ones that are.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene/Reflect.h"

namespace tw {

class ModelName {
public:
    ModelName() : ModelName("box") {}
    /// Code names models it knows; an unknown name asserts and draws nothing.
    ModelName(std::string_view name);
    ModelName(const char* name) : ModelName(std::string_view(name)) {}

    const std::string& str() const { return name_; }
    /// Index into MeshLibrary, -1 for an unknown name (release builds only).
    int index() const { return index_; }
    bool operator==(const ModelName& o) const { return index_ == o.index_; }

    /// The model for a name, or an error naming the known models.
    static Result<ModelName> Parse(std::string_view name);

private:
    std::string name_;
    int index_ = -1;
};

template <>
struct FieldCodec<ModelName> {
    static Status Read(const Json& j, ModelName& v, LoadContext& ctx);
};

}  // namespace tw
