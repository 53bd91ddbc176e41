// UI elements read from level data, and the messages for broken ones.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SpriteRenderer.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Writes real asset files into a temporary folder and loads them through the world, so reading,
// parsing and error reporting are tested together.
class UiSceneDataTest : public ::testing::Test {
protected:
    // The members, `world` included, are built before this body runs. The files therefore only
    // have to exist by the time a scene is loaded, not when the world is created.
    UiSceneDataTest() {
        std::filesystem::create_directories(assets.path() / "scenes");
        std::filesystem::create_directories(assets.path() / "sprites");
        std::ofstream(assets.path() / "sprites" / "Ring.json") << R"({"shape": "ring"})";
    }
    // `objects` is the inside of the JSON array: one object, or several separated by commas. Each
    // call overwrites Ui.json. The stream is a temporary that closes at the end of its statement,
    // so the text is on disk before the load starts. The status is returned unchecked because some
    // tests expect a failure.
    Status Load(const std::string& objects) {
        std::ofstream(assets.path() / "scenes" / "Ui.json") << "{\"objects\": [" << objects << "]}";
        return world.LoadSceneNow("Ui");
    }
    // The path as error messages print it, in front of the object's path.
    std::string file() const { return (assets.path() / "scenes" / "Ui.json").string(); }

    // Both folders must stay declared above `world`. It is initialised from their paths, and as
    // members are destroyed in reverse order, it goes away before the folders do.
    TempFolder assets;
    TempFolder data;
    World world{Settings(assets.path(), data.path())};

private:
    // Static, so the initialiser of `world` can call it without using the fixture while that is
    // still being built.
    static WorldSettings Settings(std::filesystem::path assets, std::filesystem::path data) {
        WorldSettings s;
        s.assetRoot = std::move(assets);
        s.dataRoot = std::move(data);
        return s;
    }
};

TEST_F(UiSceneDataTest, ReadsCanvasLayoutAndTheSpriteMaterial) {
    const Status s = Load(R"(
        {"name": "Hud", "components": [
            {"type": "Canvas", "renderMode": "ScreenSpace", "referenceResolution": [1080, 1920],
             "matchWidthOrHeight": 1}],
         "children": [{"name": "CoinIcon", "components": [
            {"type": "RectTransform", "anchor": [0, 1], "anchoredPosition": [40, -40],
             "size": [120, 120], "pivot": [0, 1]}]}]},
        {"name": "Area", "components": [
            {"type": "SpriteRenderer", "sprite": "sprites/Ring", "color": "#ff000080",
             "material": {"shader": "RadialFill", "ints": {"_Arc2": 360},
                          "floats": {"_Softness": 0.25}}}]},
        {"name": "Other", "components": [
            {"type": "SpriteRenderer", "material": {"ints": {"_Arc2": 360}}}]}
    )");
    // Stops the test here on a failed load, since the lookups below dereference what Find returns.
    ASSERT_TRUE(s.ok()) << s.error();
    const auto* icon = world.Find("/Hud/CoinIcon")->GetComponent<RectTransform>();
    ASSERT_NE(icon, nullptr);
    // The anchor is the top-left corner (0, 1920). The offset gives (40, 1880), and with the pivot
    // at the element's own top-left the bottom edge is 1880 - 120 = 1760.
    EXPECT_EQ(icon->ScreenRect(), (Rect{40, 1760, 120, 120}));

    auto* fill = world.Find("/Area")->GetComponent<SpriteRenderer>();
    auto* other = world.Find("/Other")->GetComponent<SpriteRenderer>();
    ASSERT_NE(fill->sprite, nullptr);
    // The scene names the sprite without an extension; the shape comes from the Ring.json that the
    // constructor wrote.
    EXPECT_EQ(fill->sprite->shape, "ring");
    // The last two hex digits of the colour are alpha: 80 is 128 of 255, about 0.502.
    EXPECT_NEAR(fill->color.a, 128.0f / 255, 1e-6);
    EXPECT_EQ(fill->material.shader, "RadialFill");
    EXPECT_EQ(fill->material.GetInt("_Arc2"), 360);
    EXPECT_FLOAT_EQ(fill->material.GetFloat("_Softness"), 0.25f);
    // A property that was not set reads as 0, so only HasInt can tell it from a stored zero.
    // Asking for it must not add it either.
    EXPECT_EQ(fill->material.GetInt("_Missing"), 0);
    EXPECT_FALSE(fill->material.HasInt("_Missing"));

    // The payment area turns its own fill; the other renderer keeps its value.
    fill->material.SetInt("_Arc2", 120);
    // Setting a name again replaces its value. The size check below would find a second entry if
    // it were appended.
    fill->material.SetInt("_Arc2", 90);
    EXPECT_EQ(fill->material.GetInt("_Arc2"), 90);
    EXPECT_EQ(fill->material.ints().size(), 1u);
    EXPECT_EQ(other->material.GetInt("_Arc2"), 360);
}

TEST_F(UiSceneDataTest, AnInstanceOverridesSingleMaterialProperties) {
    std::filesystem::create_directories(assets.path() / "templates");
    std::ofstream(assets.path() / "templates" / "Area.json") << R"({"template": {
        "name": "Area", "components": [{"type": "SpriteRenderer",
            "material": {"shader": "RadialFill", "ints": {"_Arc2": 360, "_Segments": 4}}}]}})";
    // `set` addresses the component by type and then the field. The override goes three levels
    // deep, down to a single entry of `ints`.
    const Status s = Load(R"({"name": "Bought", "template": "templates/Area",
        "set": {"SpriteRenderer": {"material": {"ints": {"_Arc2": 90}}}}})");
    ASSERT_TRUE(s.ok()) << s.error();
    const MaterialInstance& m = world.Find("/Bought")->GetComponent<SpriteRenderer>()->material;
    // The instance gave no shader, so this one can only come from the template. Replacing the
    // whole material would lose it, and replacing all of `ints` would lose _Segments.
    EXPECT_EQ(m.shader, "RadialFill");
    EXPECT_EQ(m.GetInt("_Arc2"), 90);
    EXPECT_EQ(m.GetInt("_Segments"), 4) << "properties the instance leaves out keep their value";
}

TEST_F(UiSceneDataTest, RejectsBrokenElementsNamingObjectAndField) {
    struct Case {
        const char* component;
        const char* message;  // after "FILE: /Obj: "
    };
    // Besides misspelt names and wrong types, the rows cover values that could be quietly
    // accepted: 1.5 for a whole number must not be rounded, and an array one number short must not
    // be filled up.
    const std::vector<Case> cases = {
        {R"({"type": "Canvas", "renderMode": "Overlay"})",
         "Canvas.renderMode: unknown name \"Overlay\" (one of: ScreenSpace, WorldSpace)"},
        {R"({"type": "RectTransform", "anchor": [0]})",
         "RectTransform.anchor: expected an array of 2 numbers"},
        {R"({"type": "SpriteRenderer", "material": "RadialFill"})",
         "SpriteRenderer.material: expected {\"shader\": NAME, \"ints\": {...}, \"floats\": "
         "{...}}"},
        {R"({"type": "SpriteRenderer", "material": {"shader": 3}})",
         "SpriteRenderer.material.shader: expected a string"},
        {R"({"type": "SpriteRenderer", "material": {"ints": {"_Arc2": 1.5}}})",
         "SpriteRenderer.material.ints._Arc2: expected a whole number"},
        {R"({"type": "SpriteRenderer", "material": {"ints": [360]}})",
         "SpriteRenderer.material.ints: expected an object of property names and values"},
        {R"({"type": "SpriteRenderer", "material": {"floats": {"_Softness": "soft"}}})",
         "SpriteRenderer.material.floats._Softness: expected a number"},
        {R"({"type": "SpriteRenderer", "material": {"colour": 1}})",
         "SpriteRenderer.material.colour: unknown field (one of: shader, ints, floats)"},
    };
    // All rows load into the same world, so a rejected scene must not stop the next load from
    // giving its own message.
    for (const Case& c : cases) {
        const Status s =
            Load(std::string(R"({"name": "Obj", "components": [)") + c.component + "]}");
        ASSERT_FALSE(s.ok()) << c.component;
        // Compares the whole message, so the file, the object's path and the dotted path to the
        // field are all fixed. Rewording an error in the loader means changing the table too.
        EXPECT_EQ(s.error(), file() + ": /Obj: " + c.message) << c.component;
    }
}

}  // namespace
}  // namespace tw::test
