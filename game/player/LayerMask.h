// A set of physics layers chosen in level data by name: ["PlatformWall", "Bridge"]. Used
// where the worker tests what it may climb.
#pragma once

#include <cstdint>

#include "platform/scene/Reflect.h"

namespace tw {

struct LayerMask {
    /// Bit `1 << layer` for each layer in the set.
    uint32_t value = 0;

    bool Contains(int layer) const {
        return layer >= 0 && layer < 32 && (value & (1u << layer)) != 0;
    }
};

/// Level data writes the layers as a list of names; an unknown name rejects the file.
template <>
struct FieldCodec<LayerMask> {
    static Status Read(const Json& j, LayerMask& v, LoadContext& ctx);
};

}  // namespace tw
