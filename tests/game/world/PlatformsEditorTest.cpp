// The layout pass: every unlockable keyed by its place in the whole island, names and
// references following, and every tile's look chosen as if the island were open, at edit
// time; while playing the same pass keeps the keys it finds and follows the statuses.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world/EditTime.h"
#include "game/world/PlatformsEditor.h"
#include "platform/storage/Storage.h"
#include "tests/game/world/TileFixture.h"

namespace tw::test {
namespace {

using Status = UnlockableController::Status;

class PlatformsEditorTest : public SceneFixture {
protected:
    PlatformsEditor& Load() {
        ::tw::Status s = world.LoadSceneNow("LayoutFixture");
        EXPECT_TRUE(s.ok()) << s.error();
        return *world.Find("/Island")->GetComponent<PlatformsEditor>();
    }
    std::vector<std::string> Keys(PlatformsEditor& e) {
        std::vector<std::string> out;
        for (auto* u : e.unlockableControllers)
            out.push_back(u->unlockKey + "@" + u->gameObject().name);
        return out;
    }
};

TEST_F(PlatformsEditorTest, EditTimePassKeysEveryUnlockableByItsPlaceInTheWholeIsland) {
    world.System<EditTime>();
    PlatformsEditor& editor = Load();
    editor.SetPlatforms();
    // The tile keyed its buildings Land_0_Building_0 and _1 first; the pass reached them
    // later with an empty parent.
    EXPECT_EQ(Keys(editor),
              (std::vector<std::string>{"Land_0@Land_0", "Building_1@Building_1",
                                        "Building_2@Building_2", "Land_3@Land_3", "Land_4@Land_4",
                                        "Bridge_5@Bridge_5", "Land_6@Land_6"}));
    EXPECT_EQ(editor.sortedPlatforms.size(), 4u);
    EXPECT_EQ(editor.unlockablePlatforms.size(), 5u);
    auto* barn = world.Find("/Island/Land_0/Building_2")->GetComponent<UnlockableController>();
    ASSERT_NE(barn, nullptr);
    EXPECT_EQ(barn->blockedBy->unlockKey, "Building_1") << "references follow the objects";
    for (auto* u : editor.unlockableControllers)
        EXPECT_FALSE(u->objectId.empty());

    // Every tile that exists counts as open: Home sees East and North, not the bridge.
    auto* home = world.Find("/Island/Land_0")->GetComponent<PlatformController>();
    EXPECT_EQ(home->selectedModel->name, "Closed2");
    EXPECT_EQ(std::round(home->selectedModel->localEulerAngles().y), 90);
    auto* east = world.Find("/Island/Land_3")->GetComponent<PlatformController>();
    EXPECT_EQ(east->selectedModel->name, "Closed3");
    EXPECT_TRUE(east->GetHole(east->selectedModel.get())->activeSelf());
    EXPECT_EQ(std::round(east->GetHole(east->selectedModel.get())->eulerAngles().y), 45)
        << "the pass turns the holes";
    EXPECT_TRUE(home->RoadRight_1->activeSelf()) << "a locked road neighbour links at edit time";
    EXPECT_TRUE(world.System<Storage>().folder().List().empty()) << "nothing is saved";
}

TEST_F(PlatformsEditorTest, PassAtGameStartKeepsTheKeysOfAnEarlierPassAndFollowsStatuses) {
    PlatformsEditor& editor = Load();
    Frames(1);  // the registry resolves; the editor's pass follows at its first frame
    const auto first = Keys(editor);
    editor.SetPlatforms();
    EXPECT_EQ(Keys(editor), first);
    auto* east = world.Find("/Island/Land_3")->GetComponent<PlatformController>();
    EXPECT_EQ(east->GetComponent<UnlockablePlatformController>()->status, Status::Disable);
    EXPECT_FALSE(east->selectedModel) << "a locked tile keeps no model while playing";
}

}  // namespace
}  // namespace tw::test
