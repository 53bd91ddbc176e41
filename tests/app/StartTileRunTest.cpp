// A new player's first drags, as the headless game runs them from an input script: after
// tapping the welcome guide away, a finger held from frame 900 to the end at frame 2400
// toward any edge or corner of the start tile leaves the worker standing at that edge of the
// tile, as the run's report tells.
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

TEST(StartTileRunTest, DragsHeldTowardEachEdgeAndCornerLeaveTheWorkerOnTheTile) {
    struct Case {
        const char* toward;
        int dx, dy;  // screen pixels from the press at the screen's centre, y up
    };
    const Case cases[] = {{"the camera", 0, -150},   {"away from the camera", 0, 150},
                          {"the right", 150, 0},     {"the left", -150, 0},
                          {"far right", 106, 106},   {"far left", -106, 106},
                          {"near right", 106, -106}, {"near left", -106, -106}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toward);
        TempFolder data;
        const fs::path script = data.path() / "drag.txt";
        const fs::path report = data.path() / "report.json";
        {
            std::ofstream out(script);
            for (int frame = 60; frame < 900; frame += 60)
                out << frame << " down 540 1500\n" << frame << " up\n";
            out << "900 down 540 960\n901 move " << 540 + c.dx << ' ' << 960 + c.dy << '\n';
        }
        const CommandRun r = RunCommand(
            std::string("'") + TW_GAME_EXE + "' --headless --scene Scenes/Concept/Concept6" +
            " --input '" + script.string() + "' --frames 2400 --data-dir '" +
            (data.path() / "save").string() + "' --report '" + report.string() + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        std::ifstream in(report);
        const nlohmann::json rep = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(rep.is_object()) << "no report";
        const auto& at = rep["worker"]["position"];
        ASSERT_TRUE(at.is_array() && at.size() == 3) << rep.dump();
        const float x = at[0].get<float>(), y = at[1].get<float>(), z = at[2].get<float>();
        // The tile spans -9..9 in x and z; the worker's capsule has a radius of 0.4.
        EXPECT_LE(std::abs(x), 8.9f) << x << ", " << z;
        EXPECT_LE(std::abs(z), 8.9f) << x << ", " << z;
        EXPECT_GT(y, -0.2f) << "fell";
        // He got there: held at the edge he was sent to.
        if (c.dx != 0) {
            EXPECT_GT(x * static_cast<float>(c.dx > 0 ? 1 : -1), 7.5f) << x << ", " << z;
        }
        if (c.dy != 0) {
            EXPECT_GT(z * static_cast<float>(c.dy > 0 ? 1 : -1), 7.5f) << x << ", " << z;
        }
    }
}

}  // namespace
}  // namespace tw::test
