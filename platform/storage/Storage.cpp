#include "platform/storage/Storage.h"

namespace tw {

Storage::Storage(World& world)
    : folder_(std::make_unique<DataFolder>(world.settings().dataRoot.empty()
                                               ? DataFolder::DefaultRoot()
                                               : world.settings().dataRoot)) {}

}  // namespace tw
