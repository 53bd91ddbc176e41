// The world's persistent data folder, as a service: every saving component reaches the same
// folder (the one given on the command line, or the per-user default).
#pragma once

#include <memory>

#include "platform/core/World.h"
#include "platform/storage/DataFolder.h"

namespace tw {

class Storage : public WorldSystem {
public:
    explicit Storage(World& world);

    DataFolder& folder() { return *folder_; }

    /// False in editing tools that set up scenes without playing them: saves are skipped.
    bool saving = true;

private:
    std::unique_ptr<DataFolder> folder_;
};

}  // namespace tw
