// Animators read from level data, and the messages for broken controllers.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/anim/Animator.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// The fixture writes a scene with a single object to a temporary folder, loads it through a real
// World and hands back the Status, so controllers pass through the same reading and checking as
// level data. One test then finds the loaded animator by its path and plays it; the other compares
// whole error texts with a table. Both rest on Load and file() naming the same scene file, since
// that path opens each message.
class AnimatorDataTest : public ::testing::Test {
protected:
    // An ofstream does not create missing folders: without this, Load would fail to open its file
    // and write nothing. The body runs after the members are built, so the asset folder exists by
    // then.
    AnimatorDataTest() { std::filesystem::create_directories(assets.path() / "scenes"); }
    Status Load(const std::string& component) {
        // The stream is a temporary, destroyed at the semicolon, so the text is flushed and closed
        // before LoadSceneNow reads it. Opening truncates, which lets one test call Load
        // repeatedly with a new scene under the same name.
        std::ofstream(assets.path() / "scenes" / "Anim.json")
            << R"({"objects": [{"name": "Chest", "components": [)" << component << "]}]}";
        return world.LoadSceneNow("Anim");
    }
    std::string file() const { return (assets.path() / "scenes" / "Anim.json").string(); }
    // Static because it runs in the initializer of world, before the fixture is complete.
    static WorldSettings Settings(std::filesystem::path assets, std::filesystem::path data) {
        WorldSettings s;
        s.assetRoot = std::move(assets);
        s.dataRoot = std::move(data);
        return s;
    }

    // Both folders must stay declared before world: members are built in this order and world's
    // initializer reads their paths. Destruction runs in reverse, so the world goes before its
    // folders.
    TempFolder assets;
    TempFolder data;
    World world{Settings(assets.path(), data.path())};
};

TEST_F(AnimatorDataTest, ReadsTheControllerFromTheScene) {
    const Status s = Load(R"({"type": "Animator", "speed": 2, "controller": {
        "parameters": [{"name": "open", "type": "Bool", "defaultBool": true},
                       {"name": "rate", "type": "Float", "defaultFloat": 0.5}],
        "layers": [{"name": "Base Layer", "defaultState": "Chest-Closed",
                    "states": [{"name": "Chest-Open", "length": 0.5, "speedParameter": "rate",
                                "events": [{"time": 0.25, "method": "Nothing"}]},
                               {"name": "Chest-Closed", "length": 1, "loop": true}]},
                   {"name": "Lid", "weight": 0.5, "ikPass": true}]}})");
    // Ends the test on a failed load, before the result of Find is dereferenced.
    ASSERT_TRUE(s.ok()) << s.error();
    auto* a = world.Find("/Chest")->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->speed, 2);
    EXPECT_TRUE(a->GetBool("open"));
    EXPECT_FLOAT_EQ(a->GetFloat("rate"), 0.5f);
    // The default state is listed second, so a reader that just took the first state would fail
    // here.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Chest-Closed"));
    EXPECT_EQ(a->GetLayerIndex("Lid"), 1);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.5f);
    EXPECT_TRUE(a->HasState(0, "Chest-Open"));
    a->Play("Chest-Open");
    a->Advance(0.25f);  // speed 2 x rate 0.5: a quarter second of the state
    // Both factors must apply: 0.25 s x 2 x 0.5 is 0.25 s of a 0.5 s state, hence 0.5. Without
    // speed it would be 0.25, without the rate parameter 1.0. The state's event lies exactly where
    // this advance ends, and a frame excludes its end, so it is not due yet.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5);
}

TEST_F(AnimatorDataTest, RejectsBrokenControllersNamingTheEntry) {
    struct Case {
        const char* controller;
        const char* message;  // after "FILE: /Chest: Animator.controller."
    };
    // Indices in the messages count from 0, and a duplicate is reported at its second entry, even
    // when the two parameters differ in type. Some cases lean on defaults: a parameter without a
    // type is a Float, and a transition without "from" is accepted, so the error falls on its
    // "to".
    const std::vector<Case> cases = {
        {R"({"layers": [{"states": [{"name": "a", "length": 0}]}]})",
         "layers[0].states[0].length: must be greater than 0 seconds"},
        {R"({"layers": [{"states": [{"name": "a", "speed": -1}]}]})",
         "layers[0].states[0].speed: must be 0 or more"},
        {R"({"layers": [{"states": [{"name": ""}]}]})",
         "layers[0].states[0].name: a state needs a name"},
        {R"({"layers": [{"states": [{"name": "a"}, {"name": "a"}]}]})",
         "layers[0].states[1].name: a second state named \"a\""},
        {R"({"layers": [{"states": [{"name": "a", "length": 0.8,
                                     "events": [{"time": 0.9, "method": "HitStart"}]}]}]})",
         "layers[0].states[0].events[0].time: must be between 0 and the state's length (0.8 s)"},
        {R"({"layers": [{"states": [{"name": "a", "events": [{"time": 0.5}]}]}]})",
         "layers[0].states[0].events[0].method: an event needs a method name"},
        {R"({"layers": [{"states": [{"name": "a", "speedParameter": "digSpeed"}]}]})",
         "layers[0].states[0].speedParameter: no Float parameter \"digSpeed\""},
        {R"({"layers": [{"defaultState": "run", "states": [{"name": "idle"}]}]})",
         "layers[0].defaultState: no state \"run\""},
        {R"({"layers": [{"name": "Base Layer"}, {"name": "Base Layer"}]})",
         "layers[1].name: a second layer named \"Base Layer\""},
        {R"({"layers": [{}, {"name": "Top", "weight": 1.5}]})",
         "layers[1].weight: must be between 0 and 1"},
        {R"({"layers": [{"states": [{"name": "a"}], "transitions": [{"from": "b", "to": "a"}]}]})",
         "layers[0].transitions[0].from: no state \"b\""},
        {R"({"layers": [{"states": [{"name": "a"}], "transitions": [{"to": "b"}]}]})",
         "layers[0].transitions[0].to: no state \"b\""},
        {R"({"layers": [{"states": [{"name": "a"}], "transitions": [{"to": "a",
              "conditions": [{"parameter": "mining"}]}]}]})",
         "layers[0].transitions[0].conditions[0].parameter: no parameter \"mining\""},
        {R"({"parameters": [{"name": "speed"}],
             "layers": [{"states": [{"name": "a"}], "transitions": [{"to": "a",
              "conditions": [{"parameter": "speed", "mode": "If"}]}]}]})",
         "layers[0].transitions[0].conditions[0].mode: If does not apply to the Float parameter "
         "\"speed\""},
        {R"({"parameters": [{"name": "jump", "type": "Trigger"}],
             "layers": [{"states": [{"name": "a"}], "transitions": [{"to": "a",
              "conditions": [{"parameter": "jump", "mode": "IfNot"}]}]}]})",
         "layers[0].transitions[0].conditions[0].mode: IfNot does not apply to the Trigger "
         "parameter \"jump\""},
        {R"({"parameters": [{"name": "on", "type": "Bool"}],
             "layers": [{"states": [{"name": "a"}], "transitions": [{"to": "a",
              "conditions": [{"parameter": "on", "mode": "Greater"}]}]}]})",
         "layers[0].transitions[0].conditions[0].mode: Greater does not apply to the Bool "
         "parameter \"on\""},
        {R"({"parameters": [{"name": "x"}, {"name": "x", "type": "Bool"}]})",
         "parameters[1].name: a second parameter named \"x\""},
        {R"({"parameters": [{"name": "x", "type": "Int"}]})",
         "parameters[0].type: unknown name \"Int\" (one of: Float, Bool, Trigger)"},
        {R"({"layers": [{"states": [{"name": "a", "looping": true}]}]})",
         "layers[0].states[0].looping: unknown field"},
    };
    for (const Case& c : cases) {
        // Starting from std::string makes the + join text; two plain character pointers cannot be
        // added. The final brace closes the component, not the controller.
        const Status s =
            Load(std::string(R"({"type": "Animator", "controller": )") + c.controller + "}");
        ASSERT_FALSE(s.ok()) << c.controller;
        // Compares the complete text, so a change to the path prefix or to any wording must be
        // made in the table as well.
        EXPECT_EQ(s.error(), file() + ": /Chest: Animator.controller." + c.message) << c.controller;
    }
}

}  // namespace
}  // namespace tw::test
