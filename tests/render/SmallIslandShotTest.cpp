// The demo island as the player first sees it after the welcome guide, through the game's
// screenshot run: the sea, the open start tile's grass and road, the grey locked tiles
// around it and the gold pads of the price tags all take their share of the picture.
#include <stb/stb_image.h>

#include <filesystem>

#include "RenderTest.h"

namespace tw::test {
namespace {

TEST(SmallIslandShotTest, ShowsSeaOpenAndLockedLandRoadAndPads) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("tw_island_shot_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto png = dir / "island.png";
    std::string out, err;
    const int rc = RunCommand(
        std::string(TW_GAME_EXE) +
            " --assets " TW_SOURCE_ASSET_DIR " --scene SmallIsland --data-dir " +
            (dir / "data").string() + " --screen 360x640 --frames 420 --screenshot " + png.string(),
        &out, &err);
    ASSERT_EQ(rc, 0) << err;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    int sea = 0, grass = 0, locked = 0, pad = 0, road = 0;
    for (int i = 0; i < w * h; ++i) {
        const int r = px[3 * i], g = px[3 * i + 1], b = px[3 * i + 2];
        const bool grey = std::abs(r - g) < 14 && std::abs(g - b) < 14;
        sea += b > r + 60 && b > g + 10;
        grass += g > r + 40 && g > b + 40;
        // The fog over locked land is lit to a cool grey, a little green.
        locked += std::abs(g - b) < 12 && g - r >= 5 && g - r < 35 && r >= 100 && r < 175;
        road += grey && r >= 60 && r < 110;
        pad += r > 200 && g > 160 && b < 110;
    }
    stbi_image_free(px);
    std::filesystem::remove_all(dir);
    const double all = static_cast<double>(w) * h;
    EXPECT_GT(sea / all, 0.10) << "the sea around the island";
    EXPECT_GT(grass / all, 0.08) << "the open start tile";
    EXPECT_GT(locked / all, 0.08) << "locked tiles beyond it";
    EXPECT_GT(road / all, 0.01) << "the start tile's road";
    EXPECT_GT(pad / all, 0.005) << "the gold pads of the price tags";
    RecordProperty("shares", std::to_string(sea / all) + " " + std::to_string(grass / all) + " " +
                                 std::to_string(locked / all) + " " + std::to_string(road / all) +
                                 " " + std::to_string(pad / all));
}

}  // namespace
}  // namespace tw::test
