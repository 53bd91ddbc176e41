// The world's persistent data folder, as a service: every saving component reaches the same
// folder (the one given on the command line, or the per-user default).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/World.h"
#include "platform/storage/DataFolder.h"

namespace tw {

class Storage : public WorldSystem {
public:
    explicit Storage(World& world);

    DataFolder& folder() { return *folder_; }

    /// Asks for the file `name` of the data folder to hold `bytes`. The bytes are the state
    /// of the moment of the call; requests are carried out in the order they were made.
    /// Skipped (and Ok) while `saving` is false. An error names the file and the reason.
    Status Save(std::string_view name, std::vector<uint8_t> bytes);
    /// Returns once every save asked for so far is on the device (or has failed).
    void Flush();

    /// False in editing tools that set up scenes without playing them: saves are skipped.
    bool saving = true;

private:
    std::unique_ptr<DataFolder> folder_;
};

}  // namespace tw
