// The island's HUD in the smallest window the game supports, 320 x 568, through the game's
// screenshot run: with large counts held and the Settings panel tapped open, every number
// stays on its counter's plate and every label inside its button.
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "RenderTest.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

struct Shot {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    Pixel At(int x, int y) const {
        const size_t i = 3 * (static_cast<size_t>(y) * w + x);
        return {px[i], px[i + 1], px[i + 2]};
    }
};

bool Near(Pixel p, int r, int g, int b, int tolerance) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
           std::abs(p.b - b) <= tolerance;
}

struct Box {
    int x0, y0, x1, y1;
};

// Bounding boxes of the 4-connected regions of `inside` pixels in rows y0..y1, larger than
// `minPixels`.
std::vector<Box> Regions(const Shot& s, int y0, int y1, int minPixels,
                         const std::function<bool(Pixel)>& inside) {
    std::vector<int> seen(static_cast<size_t>(s.w) * s.h, 0);
    std::vector<Box> out;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < s.w; ++x) {
            if (seen[y * s.w + x] || !inside(s.At(x, y)))
                continue;
            Box b{x, y, x, y};
            int n = 0;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[y * s.w + x] = 1;
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                ++n;
                b = {std::min(b.x0, cx), std::min(b.y0, cy), std::max(b.x1, cx),
                     std::max(b.y1, cy)};
                const int nx[] = {cx + 1, cx - 1, cx, cx};
                const int ny[] = {cy, cy, cy + 1, cy - 1};
                for (int k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || ny[k] < y0 || nx[k] >= s.w || ny[k] >= y1)
                        continue;
                    int& v = seen[ny[k] * s.w + nx[k]];
                    if (!v && inside(s.At(nx[k], ny[k]))) {
                        v = 1;
                        stack.emplace_back(nx[k], ny[k]);
                    }
                }
            }
            if (n >= minPixels)
                out.push_back(b);
        }
    return out;
}

// Pixels of `what` in the inner strips, `width` wide, along the left and right edges of `b`,
// over the middle half of its height (clear of the rounded corners).
int OnEdges(const Shot& s, Box b, int width, const std::function<bool(Pixel)>& what) {
    int n = 0;
    const int h = b.y1 - b.y0;
    for (int y = b.y0 + h / 4; y <= b.y1 - h / 4; ++y)
        for (int d = 0; d < width; ++d)
            n += what(s.At(b.x0 + d, y)) + what(s.At(b.x1 - d, y));
    return n;
}

TEST(HudFitShotTest, InTheSmallestWindowNumbersStayOnTheirPlatesAndLabelsInTheirButtons) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("tw_hud_fit_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const std::string game = std::string(TW_GAME_EXE) +
                             " --assets " TW_SOURCE_ASSET_DIR
                             " --scene Scenes/Concept/Concept6 --data-dir " +
                             (dir / "data").string();
    std::string out, err;
    ASSERT_EQ(RunCommand(game + " --headless --frames 2", &out, &err), 0) << err;

    // The widest numbers a counter shows: four digits, and a decimal with its suffix.
    const fs::path record = dir / "data" / "GameData.save";
    ASSERT_EQ(RunCommand(std::string(TW_SAVE_EXE) + " show " + record.string(), &out, &err), 0)
        << err;
    nlohmann::json j = nlohmann::json::parse(out);
    const std::map<std::string, int> counts = {
        {"Coin", 1000},   {"Wood", 999},  {"Stone", 1500},    {"Marble", 888},
        {"Lumber", 1000}, {"Coffin", 77}, {"TombStone", 1000}};
    for (auto& e : j["Materials"]["entries"])
        if (auto it = counts.find(e["kind"].get<std::string>()); it != counts.end())
            e["count"] = it->second;
    j["walkTutorial"] = true;
    // The longer labels of the switches.
    j["SoundOff"] = true;
    j["HapticOff"] = true;
    std::ofstream(dir / "record.json") << j.dump();
    ASSERT_EQ(RunCommand(std::string(TW_SAVE_EXE) + " write game " + record.string() + " < " +
                             (dir / "record.json").string(),
                         &out, &err),
              0)
        << err;

    // A tap on the gear at the top right opens the Settings panel.
    std::ofstream(dir / "tap.txt") << "20 down 296 544\n22 up\n";
    const fs::path png = dir / "hud.png";
    ASSERT_EQ(
        RunCommand(game + " --screen 320x568 --shadows off --input " + (dir / "tap.txt").string() +
                       " --frames 60 --screenshot " + png.string(),
                   &out, &err),
        0)
        << err;
    Shot s;
    int n = 0;
    unsigned char* px = stbi_load(png.string().c_str(), &s.w, &s.h, &n, 3);
    ASSERT_NE(px, nullptr);
    s.px.assign(px, px + static_cast<size_t>(s.w) * s.h * 3);
    stbi_image_free(px);
    fs::remove_all(dir);
    ASSERT_EQ(s.w, 320);

    // The counters' plates (opaque, the HUD's dark blue) along the top; the white digits
    // never reach a plate's edge.
    auto plate = [](Pixel p) { return Near(p, 27, 34, 48, 6); };
    auto white = [](Pixel p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    // The gear's button and the open Settings panel are on the right: a plate that ran
    // into them (or into another plate) would join their region and go missing here.
    std::vector<Box> plates;
    for (const Box& b : Regions(s, 0, s.h / 3, 400, plate))
        if (b.x1 < 260)
            plates.push_back(b);
    EXPECT_EQ(plates.size(), counts.size()) << "a plate of its own for every material held";
    for (const Box& b : plates) {
        SCOPED_TRACE(std::to_string(b.x0) + "," + std::to_string(b.y0));
        EXPECT_GT(b.x1 - b.x0, 40);
        EXPECT_EQ(OnEdges(s, b, 3, white), 0) << "the number runs off its plate";
    }

    // The Settings button at the top right: its picture stays inside it.
    const std::vector<Box> corner = Regions(s, 0, s.h / 8, 300, plate);
    const auto button = std::find_if(corner.begin(), corner.end(),
                                     [&](const Box& b) { return b.x0 > s.w * 3 / 4; });
    ASSERT_NE(button, corner.end());
    EXPECT_EQ(OnEdges(s, *button, 3, white), 0) << "the button's picture spills out";

    // The Settings panel's three gold switches (sound, vibration, shadows, all reading "off",
    // the longer label): their dark labels keep clear of their edges.
    auto gold = [](Pixel p) { return Near(p, 240, 192, 64, 30); };
    auto dark = [](Pixel p) { return p.r < 90 && p.g < 90 && p.b < 110; };
    const std::vector<Box> switches = Regions(s, 0, s.h / 2, 2000, gold);
    ASSERT_EQ(switches.size(), 3u) << "the panel is open";
    for (const Box& b : switches) {
        SCOPED_TRACE(std::to_string(b.x0) + "," + std::to_string(b.y0));
        EXPECT_GE(b.x0, 0);
        EXPECT_LT(b.x1, s.w - 1) << "the switch fits the window";
        EXPECT_EQ(OnEdges(s, b, 3, dark), 0) << "the label runs out of its switch";
        int letters = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                letters += dark(s.At(x, y));
        EXPECT_GT(letters, 60) << "the label is there";
    }
}

}  // namespace
}  // namespace tw::test
