// A scratch asset folder for the loader targets: the game's own templates, materials and
// sprites (linked), plus the file under test.
#pragma once

#include "fuzz/FuzzSupport.h"

namespace tw::fuzz {

inline const std::filesystem::path& ScratchAssets() {
    static const std::filesystem::path root = [] {
        const auto r = ScratchDir() / "assets";
        std::filesystem::create_directories(r / "scenes");
        const std::filesystem::path source = TW_SOURCE_ASSET_DIR;
        for (const char* sub : {"templates", "materials", "sprites"}) {
            std::error_code ec;
            if (!std::filesystem::exists(r / sub, ec))
                std::filesystem::create_directory_symlink(source / sub, r / sub, ec);
        }
        return r;
    }();
    return root;
}

}  // namespace tw::fuzz
