/*
 * Locates the asset folders from compile-time paths and ties a temporary folder's life to an
 * object.
 */
#include "support/SceneFixture.h"

#include <stdlib.h>

#include <stdexcept>

namespace tw::test {

std::filesystem::path TestAssetRoot() {
    return std::filesystem::path(TW_TEST_DATA_DIR) / "assets";
}

std::filesystem::path GameAssetRoot() {
    return std::filesystem::path(TW_SOURCE_ASSET_DIR);
}

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tombwright-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps filesystem errors from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace tw::test
