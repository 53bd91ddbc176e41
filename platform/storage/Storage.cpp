#include "platform/storage/Storage.h"

namespace tw {

Storage::Storage(World& world)
    : folder_(std::make_unique<DataFolder>(world.settings().dataRoot.empty()
                                               ? DataFolder::DefaultRoot()
                                               : world.settings().dataRoot)) {}

Status Storage::Save(std::string_view name, std::vector<uint8_t> bytes) {
    if (!saving)
        return Status::Ok();
    return folder_->Write(name, bytes);
}

void Storage::Flush() {}

}  // namespace tw
