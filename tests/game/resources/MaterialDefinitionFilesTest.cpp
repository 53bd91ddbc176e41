// Material definitions as a designer may get them wrong: each broken file is refused with the
// definition's file and field, and a good one still loads beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/state/RawMaterial.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Works on a temporary asset folder instead of the fixture scene. The files have to exist before a
// World loads them, so each test writes them first and then builds its own World from Settings.
class MaterialDefinitionFilesTest : public ::testing::Test {
protected:
    MaterialDefinitionFilesTest() {
        // Opening an output stream does not create folders, so they have to exist before the first
        // Write.
        std::filesystem::create_directories(assets.path() / "materials");
        std::filesystem::create_directories(assets.path() / "sprites");
        // The intact sprite that the good definition points to at the end.
        Write("sprites/Log.json", R"({"shape": "log", "color": "#9a6434"})");
    }
    WorldSettings Settings() const {
        WorldSettings s;
        s.assetRoot = assets.path();
        s.dataRoot = data.path();
        return s;
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the next load.
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(assets.path() / rel, std::ios::binary | std::ios::trunc) << text;
    }
    TempFolder assets, data;
};

TEST_F(MaterialDefinitionFilesTest, BrokenDefinitionsNameTheirFileAndField) {
    struct Case {
        const char* name;
        std::string json;
        std::string expect;
    };
    // The two range cases fail at different limits: 1e400 is beyond a double (about 1.8e308),
    // while 1e39 fits a double but not a float (about 3.4e38). For the long unknown kind only the
    // start of the name is expected, which leaves room for shortening it.
    const Case cases[] = {
        {"height beyond a double", R"({"type": "Wood", "height": 1e400})",
         "materials/Bad.json: materials/Bad: height: number out of range"},
        {"rotation beyond a float", R"({"type": "Wood", "spawnLocalRotation": [0, 1e39, 0]})",
         "materials/Bad: spawnLocalRotation: number out of range"},
        {"huge unknown kind", R"({"type": ")" + std::string(20000, 'W') + R"("})",
         "materials/Bad.json: type: a string of 20000 bytes, more than the 16384 allowed"},
        {"unknown kind", R"({"type": "Gold)" + std::string(100, 'd') + R"("})",
         "materials/Bad: type: unknown name \"Golddddd"},
        {"icon whose sprite is broken", R"({"type": "Wood", "icon": "sprites/Broken"})",
         "sprites/Broken.json: sprites/Broken: color: number out of range"},
        {"icon outside the assets", R"({"type": "Wood", "icon": "../../etc/passwd"})",
         "materials/Bad: icon: asset path \"../../etc/passwd\" is not allowed"},
        {"nested too deep",
         R"({"type": "Wood", "icon": )" + std::string(200, '[') + std::string(200, ']') + "}",
         "materials/Bad.json: icon[0][0][0]"},
        {"a field twice", R"({"type": "Wood", "height": 1, "height": 2})",
         "materials/Bad.json: height: a second \"height\" in the same object"},
    };
    // The definition that uses this sprite is valid itself, so the error has to name the sprite's
    // file and field, not those of the material.
    Write("sprites/Broken.json", R"({"shape": "log", "color": [1e400, 0, 0]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("materials/Bad.json", c.json);
        // Every case reuses the path materials/Bad, so each gets a fresh World that has not loaded
        // it before.
        World world(Settings());
        auto bad = world.assets().Load<RawMaterial>("materials/Bad");
        ASSERT_FALSE(bad.ok());
        EXPECT_NE(bad.error().find(c.expect), std::string::npos) << bad.error();
        // Keeps the message short whatever the input: the 20000-byte kind and the 200 nested
        // brackets must not be echoed in full.
        EXPECT_LE(bad.error().size(), 700u) << bad.error();
        EXPECT_EQ(bad.error().find('\n'), std::string::npos) << bad.error();
    }
    // The last broken Bad.json is still in the folder, and it must not keep its neighbour from
    // loading.
    Write("materials/Good.json", R"({"type": "Stone", "icon": "sprites/Log", "height": 0.25})");
    World world(Settings());
    auto good = world.assets().Load<RawMaterial>("materials/Good");
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_EQ(good.value()->type, MaterialType::Stone);
    EXPECT_FLOAT_EQ(good.value()->height, 0.25f);
    ASSERT_NE(good.value()->icon, nullptr);
    // The icon was given as a path, so this shows that the sprite was loaded along with the
    // material.
    EXPECT_EQ(good.value()->icon->shape, "log");
}

}  // namespace
}  // namespace tw::test
