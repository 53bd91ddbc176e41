// The game as a newcomer starts it, read through its report: 15 s into a fresh game the
// welcome guide is on the panel in full when nobody touches the screen, and a tap on the
// panel puts it away for the chest's guide that follows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// Characters, as a reader counts them on the panel.
int64_t Characters(const std::string& utf8) {
    int64_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

TEST(GuideReportRunTest, FifteenSecondsIntoAFreshGameTheGuideOnThePanelIsFullyTyped) {
    struct Case {
        const char* what;
        const char* input;  // pointer script, empty for none
        const char* startsWith;
    };
    // The panel spans y 220..550 of the 1920 screen; the welcome text is complete by 7 s.
    const Case cases[] = {
        {"no input", "", "Welcome to your island!"},
        {"the panel tapped at 8 s", "480 down 540 400\n482 up\n", "The chest holds"},
        {"a tap beside the panel at 8 s", "480 down 540 1200\n482 up\n", "Welcome to your island!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder data;
        const fs::path report = data.path() / "report.json";
        std::string command = std::string("'") + TW_GAME_EXE +
                              "' --headless --frames 900 --data-dir '" + data.path().string() +
                              "/game' --report '" + report.string() + "'";
        if (*c.input) {
            const fs::path script = data.path() / "input.txt";
            std::ofstream(script) << c.input;
            command += " --input '" + script.string() + "'";
        }
        const CommandRun r = RunCommand(command, GameAssetRoot().parent_path().string());
        ASSERT_EQ(r.status, 0) << r.out;
        std::ifstream in(report);
        const nlohmann::json rep = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(rep.is_object()) << "no report";
        EXPECT_EQ(rep["scene"], "Scenes/Concept/Concept6");
        ASSERT_TRUE(rep["guide"].is_object()) << rep.dump();
        const std::string text = rep["guide"]["text"];
        EXPECT_EQ(text.rfind(c.startsWith, 0), 0u) << text;
        EXPECT_EQ(rep["guide"]["title"], "Vizu Ridoz");
        EXPECT_EQ(rep["guide"]["typed"], Characters(text)) << "typed in full";
    }
}

}  // namespace
}  // namespace tw::test
