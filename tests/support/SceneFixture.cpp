#include "support/SceneFixture.h"

namespace tw::test {

std::filesystem::path TestAssetRoot() {
    return std::filesystem::path(TW_TEST_DATA_DIR) / "assets";
}

std::filesystem::path GameAssetRoot() {
    return std::filesystem::path(TW_SOURCE_ASSET_DIR);
}

}  // namespace tw::test
