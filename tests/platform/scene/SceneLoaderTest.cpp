// Level data: fields, references resolved after the whole file, templates and instances,
// event listeners, and files rejected whole with a message naming file, object and field.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/World.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {

enum class Flavour : int32_t { Plain, Salty, Sweet };

}  // namespace tw::test

TW_ENUM_NAMES(tw::test::Flavour, {"Plain", tw::test::Flavour::Plain},
              {"Salty", tw::test::Flavour::Salty}, {"Sweet", tw::test::Flavour::Sweet})

namespace tw::test {

struct Entry {
    std::string label;
    Ref<GameObject> where;
    static void Reflect(RecordBuilder<Entry>& b) {
        b.Field("label", &Entry::label);
        b.Field("where", &Entry::where);
    }
};

class LoaderProbe : public Component {
public:
    int32_t count = 7;
    float speed = 1.5f;
    bool on = false;
    std::string title = "default";
    Vec3 offset{0};
    Color tint{1, 1, 1, 1};
    Flavour flavour = Flavour::Plain;
    Ref<GameObject> target;
    Ref<Text> label;
    Ref<LoaderProbe> peer;
    std::vector<Entry> entries;
    const Template* spawn = nullptr;
    Event OnPoke;
    int poked = 0;
    int awakeSawTarget = -1;

    void Poke() { ++poked; }
    void Awake() override { awakeSawTarget = target ? 1 : 0; }

    static void Reflect(TypeBuilder<LoaderProbe>& t) {
        t.Field("count", &LoaderProbe::count);
        t.Field("speed", &LoaderProbe::speed);
        t.Field("on", &LoaderProbe::on);
        t.Field("title", &LoaderProbe::title);
        t.Field("offset", &LoaderProbe::offset);
        t.Field("tint", &LoaderProbe::tint);
        t.Field("flavour", &LoaderProbe::flavour);
        t.Field("target", &LoaderProbe::target);
        t.Field("label", &LoaderProbe::label);
        t.Field("peer", &LoaderProbe::peer);
        t.Field("entries", &LoaderProbe::entries);
        t.Field("spawn", &LoaderProbe::spawn);
        t.Field("OnPoke", &LoaderProbe::OnPoke);
        t.Method("Poke", &LoaderProbe::Poke);
    }
};
TW_REGISTER_COMPONENT(LoaderProbe)

namespace {

class SceneLoaderTest : public SceneFixture {
protected:
    // Writes a scene into a scratch asset folder and loads it from there.
    Status LoadText(const std::string& json) {
        std::filesystem::create_directories(scratch.path() / "scenes");
        std::ofstream(scratch.path() / "scenes" / "Scratch.json") << json;
        return scratchWorld.LoadSceneNow("Scratch");
    }
    TempFolder scratch;
    World scratchWorld{MakeSettings(scratch.path(), data.path())};
};

TEST_F(SceneLoaderTest, FillsFieldsAndResolvesReferencesBeforeAwake) {
    ASSERT_TRUE(world.LoadSceneNow("LoaderFixture").ok()) << world.sceneLoadError();
    GameObject* a = world.Find("/A");
    ASSERT_NE(a, nullptr);
    auto* p = a->GetComponent<LoaderProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 3);
    EXPECT_FLOAT_EQ(p->speed, 1.5f) << "a field the file leaves out keeps its default";
    EXPECT_TRUE(p->on);
    EXPECT_EQ(p->flavour, Flavour::Sweet);
    EXPECT_FLOAT_EQ(p->tint.r, 1.0f);
    EXPECT_FLOAT_EQ(p->tint.g, 0.0f);
    // "B" is declared after "A": references resolve once the whole file is read.
    EXPECT_EQ(p->target.get(), world.Find("/B/Child"));
    EXPECT_EQ(p->label.get(), world.Find("/B/Child")->GetComponent<Text>());
    EXPECT_EQ(p->peer.get(), world.Find("/B")->GetComponent<LoaderProbe>());
    EXPECT_EQ(p->awakeSawTarget, 1);
    ASSERT_EQ(p->entries.size(), 2u);
    EXPECT_EQ(p->entries[1].where.get(), world.Find("/B"));
    EXPECT_EQ(a->layer, 6);
    EXPECT_EQ(a->tag, "Player");
    EXPECT_NEAR(a->localEulerAngles().y, 90, 1e-3);

    // The scene listener calls B's probe; a code listener is removed without touching it.
    auto* b = world.Find("/B")->GetComponent<LoaderProbe>();
    const auto h = p->OnPoke.AddListener([&] { p->Poke(); });
    p->OnPoke.Invoke();
    EXPECT_EQ(b->poked, 1);
    EXPECT_EQ(p->poked, 1);
    p->OnPoke.RemoveListener(h);
    p->OnPoke.RemoveAllListeners();
    p->OnPoke.Invoke();
    EXPECT_EQ(b->poked, 2) << "code removes only the listeners it added";
}

TEST_F(SceneLoaderTest, TemplatesInstantiateWithReferencesIntoTheCopy) {
    ASSERT_TRUE(world.LoadSceneNow("LoaderFixture").ok()) << world.sceneLoadError();
    auto* p = world.Find("/A")->GetComponent<LoaderProbe>();
    ASSERT_NE(p->spawn, nullptr);
    GameObject& one = world.Instantiate(*p->spawn);
    GameObject& two = world.Instantiate(*p->spawn, Vec3(5, 0, 0), Identity());
    auto* probe1 = one.GetComponent<LoaderProbe>();
    auto* probe2 = two.GetComponent<LoaderProbe>();
    EXPECT_EQ(probe1->target.get(), one.Find("Part"));
    EXPECT_EQ(probe2->target.get(), two.Find("Part"));
    EXPECT_EQ(probe2->awakeSawTarget, 1);
    EXPECT_FLOAT_EQ(two.position().x, 5);
    // The scene's instance of the same template got its overrides.
    auto* inst = world.Find("/Instance")->GetComponent<LoaderProbe>();
    EXPECT_EQ(inst->count, 99);
    EXPECT_EQ(inst->target.get(), world.Find("/Instance/Part"));
}

struct BadCase {
    const char* name;
    const char* json;
    const char* expect;  // part of the message
};

TEST_F(SceneLoaderTest, BrokenFilesAreRejectedWholeWithFileObjectAndField) {
    const BadCase cases[] = {
        {"unknown type", R"({"objects":[{"name":"A","components":[{"type":"Nope"}]}]})",
         "/A: components[0]: unknown type \"Nope\""},
        {"unknown field",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","cuont":1}]}]})",
         "/A: LoaderProbe.cuont: unknown field"},
        {"wrong value type",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","count":"x"}]}]})",
         "/A: LoaderProbe.count: expected a whole number"},
        {"unknown enum name",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","flavour":"Sour"}]}]})",
         "LoaderProbe.flavour: unknown name \"Sour\""},
        {"dangling object reference",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","target":"/Nowhere"}]}]})",
         "/A: LoaderProbe.target: no object at \"/Nowhere\""},
        {"reference to an object without the component",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","label":"/A"}]}]})",
         "/A: LoaderProbe.label: object \"/A\" has no Text"},
        {"nested record field",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","entries":[{"lable":"x"}]}]}]})",
         "LoaderProbe.entries[0].lable: unknown field"},
        {"unknown method",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","OnPoke":[{"target":"/A","component":"LoaderProbe","method":"Pock"}]}]}]})",
         "has no method \"Pock\""},
        {"missing template", R"({"objects":[{"name":"A","template":"templates/Missing"}]})",
         "cannot open"},
        {"unsafe asset path",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","spawn":"../../etc/passwd"}]}]})",
         "is not allowed"},
        {"unknown layer", R"({"objects":[{"name":"A","layer":"Lava"}]})",
         "/A: layer: unknown layer"},
        {"unknown tag", R"({"objects":[{"name":"A","tag":"Boss"}]})", "/A: tag: unknown tag"},
        {"deep child",
         R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Nope"}]}]}]})",
         "/A/B: components[0]"},
        {"not JSON", R"({"objects":[)", "not valid JSON"},
        {"unknown top-level key", R"({"objects":[],"lights":[]})", "lights: unknown key"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Status s = LoadText(c.json);
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().find("Scratch.json"), std::string::npos) << s.error();
        EXPECT_NE(s.error().find(c.expect), std::string::npos) << s.error();
        EXPECT_TRUE(scratchWorld.Roots().empty()) << "nothing of a rejected file is loaded";
    }
}

TEST_F(SceneLoaderTest, FailedLoadKeepsTheCurrentScene) {
    ASSERT_TRUE(LoadText(R"({"objects":[{"name":"Keep"}]})").ok());
    EXPECT_FALSE(LoadText(R"({"objects":[{"name":"New","layer":"Lava"}]})").ok());
    EXPECT_NE(scratchWorld.Find("/Keep"), nullptr);
    EXPECT_EQ(scratchWorld.Find("/New"), nullptr);
    EXPECT_FALSE(scratchWorld.LoadSceneNow("../outside").ok());
}

}  // namespace
}  // namespace tw::test
