// Level data: fields, references resolved after the whole file, templates and instances,
// event listeners, and files rejected whole with a message naming file, object and field.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/core/World.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {

// Level files give these values by name. "Sour" is left out of the list on purpose for the tests
// below, which expect it to be refused as an unknown name, so adding it here would break them.
enum class Flavour : int32_t { Plain, Salty, Sweet };

}  // namespace tw::test

// The table stands at global scope, which is why the namespace is closed before it and opened
// again after it, and why the names are fully qualified.
TW_ENUM_NAMES(tw::test::Flavour, {"Plain", tw::test::Flavour::Plain},
              {"Salty", tw::test::Flavour::Salty}, {"Sweet", tw::test::Flavour::Sweet})

namespace tw::test {

// A plain record rather than a component, used as the element type of a list field. It holds a
// reference so that the tests cover references nested inside list entries as well as those
// directly on a component.
struct Entry {
    std::string label;
    Ref<GameObject> where;
    // The strings given here are the keys a file must use. A misspelt key such as "lable" is an
    // error with the list index in its path, not something skipped.
    static void Reflect(RecordBuilder<Entry>& b) {
        b.Field("label", &Entry::label);
        b.Field("where", &Entry::where);
    }
};

// One component with a field of each kind the tests load: numbers, a flag, text, a vector, a
// colour, an enumeration, references to an object and to components, a list of records, a template
// and an event. A test that adds a key to its JSON needs the matching member and its line in
// Reflect.
class LoaderProbe : public Component {
public:
    // The defaults of count, speed and title are not zero or empty, so a field left alone by the
    // loader can be told from one that was cleared.
    int32_t count = 7;
    float speed = 1.5f;
    bool on = false;
    std::string title = "default";
    Vec3 offset{0};
    Color tint{1, 1, 1, 1};
    Flavour flavour = Flavour::Plain;
    Ref<GameObject> target;
    // In a file this is written as the path of an object, but it refers to the Text component on
    // that object. An object without a Text is therefore an error of its own, separate from a path
    // that leads nowhere.
    Ref<Text> label;
    Ref<LoaderProbe> peer;
    std::vector<Entry> entries;
    const Template* spawn = nullptr;
    Event OnPoke;
    int poked = 0;
    // Three states: -1 means Awake has not run, 0 that it ran while target was still empty, and 1
    // that target was already resolved.
    int awakeSawTarget = -1;

    void Poke() { ++poked; }
    void Awake() override { awakeSawTarget = target ? 1 : 0; }

    // poked and awakeSawTarget are not listed because they record what happened during a test and
    // are not level data.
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
        // Listeners in a file name their method as text, so a method has to be registered here
        // before an event can call it.
        t.Method("Poke", &LoaderProbe::Poke);
    }
};
TW_REGISTER_COMPONENT(LoaderProbe)

namespace {

// Two worlds are at hand: the tests of LoaderFixture use world from the base fixture, and the
// tests that write their own files use scratchWorld, which reads from the scratch folder.
class SceneLoaderTest : public SceneFixture {
protected:
    // Writes a scene into a scratch asset folder and loads it from there.
    Status LoadText(const std::string& json) {
        // This does nothing when the folder exists, so a test can call LoadText many times. Each
        // call replaces Scratch.json and loads it again.
        std::filesystem::create_directories(scratch.path() / "scenes");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file. A named stream still open at the load below could leave part of the
        // text unwritten.
        std::ofstream(scratch.path() / "scenes" / "Scratch.json") << json;
        return scratchWorld.LoadSceneNow("Scratch");
    }
    // This must stay above scratchWorld: members are built in the order they are declared, and the
    // world's settings take the path of this folder. Destruction runs the other way, so the folder
    // outlives the world.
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
    // The file gives a path to an object, and the field's type selects which component on it the
    // reference points to.
    EXPECT_EQ(p->label.get(), world.Find("/B/Child")->GetComponent<Text>());
    EXPECT_EQ(p->peer.get(), world.Find("/B")->GetComponent<LoaderProbe>());
    // This would be 0 if Awake ran before references were resolved, and -1 if it had not run at
    // all.
    EXPECT_EQ(p->awakeSawTarget, 1);
    ASSERT_EQ(p->entries.size(), 2u);
    EXPECT_EQ(p->entries[1].where.get(), world.Find("/B"));
    EXPECT_EQ(a->layer, 6);
    EXPECT_EQ(a->tag, "Player");
    EXPECT_NEAR(a->localEulerAngles().y, 90, 1e-3);

    // The scene listener calls B's probe; a code listener is removed without touching it.
    auto* b = world.Find("/B")->GetComponent<LoaderProbe>();
    // The first Invoke reaches both listeners, so each probe counts 1. After the removals below
    // only the listener from the file is left, and the second Invoke takes b to 2.
    const auto h = p->OnPoke.AddListener([&] { p->Poke(); });
    p->OnPoke.Invoke();
    EXPECT_EQ(b->poked, 1);
    EXPECT_EQ(p->poked, 1);
    p->OnPoke.RemoveListener(h);
    // The code listener is already gone by now, so what this call tests is that the listener
    // declared in the file survives it.
    p->OnPoke.RemoveAllListeners();
    p->OnPoke.Invoke();
    EXPECT_EQ(b->poked, 2) << "code removes only the listeners it added";
}

TEST_F(SceneLoaderTest, TemplatesInstantiateWithReferencesIntoTheCopy) {
    ASSERT_TRUE(world.LoadSceneNow("LoaderFixture").ok()) << world.sceneLoadError();
    auto* p = world.Find("/A")->GetComponent<LoaderProbe>();
    ASSERT_NE(p->spawn, nullptr);
    // Two copies are needed to show that each one refers to its own Part. With a single copy,
    // references shared between all instances would go unnoticed.
    GameObject& one = world.Instantiate(*p->spawn);
    GameObject& two = world.Instantiate(*p->spawn, Vec3(5, 0, 0), Identity());
    auto* probe1 = one.GetComponent<LoaderProbe>();
    auto* probe2 = two.GetComponent<LoaderProbe>();
    EXPECT_EQ(probe1->target.get(), one.Find("Part"));
    EXPECT_EQ(probe2->target.get(), two.Find("Part"));
    // Instantiation keeps the same order as a scene load: references are in place before Awake
    // runs on the copy.
    EXPECT_EQ(probe2->awakeSawTarget, 1);
    EXPECT_FLOAT_EQ(two.position().x, 5);
    // The scene's instance of the same template got its overrides.
    auto* inst = world.Find("/Instance")->GetComponent<LoaderProbe>();
    EXPECT_EQ(inst->count, 99);
    // Overriding count must not disturb the other fields: target still leads to the Part inside
    // this instance.
    EXPECT_EQ(inst->target.get(), world.Find("/Instance/Part"));
}

struct BadCase {
    const char* name;
    const char* json;
    const char* expect;  // part of the message
};

TEST_F(SceneLoaderTest, BrokenFilesAreRejectedWholeWithFileObjectAndField) {
    // Messages name the object by its path from the root, then the component type and the field,
    // with an index for list entries. The object "/A" exists in the case without the component but
    // has only a LoaderProbe, which is why it reports a missing Text and not a missing object. A
    // path that climbs out with ".." gives "is not allowed", where an absent template gives
    // "cannot open", so the two can be told apart.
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
        // No load in this test succeeds, so the world starts each case empty and a root found here
        // could only come from the rejected file.
        EXPECT_TRUE(scratchWorld.Roots().empty()) << "nothing of a rejected file is loaded";
    }
}

// Nested JSON text: `depth` levels of `open`, then `inner`, then the closings.
std::string Nest(int depth, const std::string& open, const std::string& inner,
                 const std::string& close) {
    // Nest(2, "[", "1", "]") gives [[1]]. The same closing text is used at each level, so it has
    // to close whatever a single open begins.
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += open;
    s += inner;
    for (int i = 0; i < depth; ++i)
        s += close;
    return s;
}

// This gives depth objects one inside the other plus a leaf, so depth + 1 objects in all. In JSON
// each object with its list of children takes two levels: with the outer object, the objects list
// and the leaf that is 2 * depth + 3, or 83 levels for 40 and 43 for 20.
std::string ObjectsNested(int depth) {
    return R"({"objects":[)" +
           Nest(depth, R"({"name":"L","children":[)", R"({"name":"Leaf"})", "]}") + "]}";
}

TEST_F(SceneLoaderTest, HostileFilesGiveTheUsualOneLineMessageAndLoadNothing) {
    // At 10000 bytes this is below the reader's limit of 16384 for one string, so it gets through
    // the reader and it falls to the later checks to shorten it in their messages.
    const std::string longText(10000, 'x');
    struct HostileCase {
        const char* name;
        std::string json;
        const char* expect;
    };
    // The limits are checked at different stages. 1e400 is kept by the reader so that the field
    // can report it by name. 1e39 fits a double but not a float, whose largest value is about
    // 3.4e38. 18446744073709551615 is 2^64 - 1, which fits 64 bits only without a sign. The tag of
    // 50 nested lists sits at JSON depth 53, under 64, so it reaches the tag check and is called a
    // list, while 100000 levels are stopped by the reader. A root object with a bad name has no
    // path yet, so it is shown as (file).
    const HostileCase cases[] = {
        {"number beyond a double",
         R"({"objects":[{"name":"Crate","components":[{"type":"Rigidbody","mass":1e400}]}]})",
         "Scratch.json: /Crate: Rigidbody.mass: number out of range"},
        {"negative number beyond a double",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","speed":-1e999}]}]})",
         "Scratch.json: /A: LoaderProbe.speed: number out of range"},
        {"number beyond a float",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","speed":1e39}]}]})",
         "/A: LoaderProbe.speed: number out of range"},
        {"whole number above 64 signed bits",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","count":18446744073709551615}]}]})",
         "/A: LoaderProbe.count: number out of range"},
        {"whole number beyond a double",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","count":1e400}]}]})",
         "/A: LoaderProbe.count: number out of range"},
        {"position beyond a float", R"({"objects":[{"name":"A","position":[0,1e300,0]}]})",
         "/A: position: number out of range"},
        {"colour component beyond a double",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","tint":[1e400,0,0]}]}]})",
         "/A: LoaderProbe.tint: number out of range"},
        {"children deeper than level data needs", ObjectsNested(40),
         "Scratch.json: objects[0].children[0]...children[0].children[0]: nested deeper than 64 "
         "levels"},
        {"deeply nested tag value",
         (R"({"objects":[{"name":"A","tag":)" + Nest(100000, "[", "", "]") + "}]}"),
         "Scratch.json: objects[0].tag[0]...[0][0][0][0]: nested deeper than 64 levels"},
        {"nested tag value within the limit",
         (R"({"objects":[{"name":"A","tag":)" + Nest(50, "[", "", "]") + "}]}"),
         "Scratch.json: /A: tag: unknown tag a list"},
        {"nested layer value", R"({"objects":[{"name":"A","layer":{"a":{"b":[1]}}}]})",
         "/A: layer: unknown layer an object"},
        {"huge tag string", (R"({"objects":[{"name":"A","tag":")" + longText + R"("}]})"),
         "/A: tag: unknown tag \"xxxxxxxx"},
        {"name not UTF-8", "{\"objects\":[{\"name\":\"Tr\xff\xfe\"}]}",
         "(at objects[0].name): not valid JSON: text that is not UTF-8"},
        {"over-long name", (R"({"objects":[{"name":")" + std::string(300, 'n') + R"("}]})"),
         "Scratch.json: (file): name: a name of 300 bytes, more than the 128 allowed"},
        {"over-long child name",
         (R"({"objects":[{"name":"A","children":[{"name":")" + std::string(129, 'n') + R"("}]}]})"),
         "Scratch.json: /A: name: a name of 129 bytes"},
        {"name with a newline", R"({"objects":[{"name":"Two\nLines"}]})",
         "name: a name with a control character: \"Two\\nLines\""},
        {"over-long key", (R"({"objects":[{"name":"A",")" + std::string(200, 'k') + R"(":1}]})"),
         "Scratch.json: objects[0]: a key of 200 bytes, more than the 128 allowed"},
        {"a key given twice",
         R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","count":1,"count":2}]}]})",
         "objects[0].components[0].count: a second \"count\" in the same object"},
        {"huge unknown type",
         (R"({"objects":[{"name":"A","components":[{"type":")" + longText + R"("}]}]})"),
         "/A: components[0]: unknown type \"xxxx"},
        {"huge enumeration name",
         (R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","flavour":")" + longText +
          R"("}]}]})"),
         "LoaderProbe.flavour: unknown name \"xxx"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Status s = LoadText(c.json);
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().find("Scratch.json: "), std::string::npos) << s.error();
        EXPECT_NE(s.error().find(c.expect), std::string::npos) << s.error();
        EXPECT_EQ(s.error().find('\n'), std::string::npos) << "one line: " << s.error();
        // With a value of 10000 characters in several cases, printing it whole would pass this
        // bound many times over.
        EXPECT_LE(s.error().size(), 700u) << "values are shortened";
        EXPECT_TRUE(scratchWorld.Roots().empty()) << "nothing of a rejected file is loaded";
    }
    // The limits leave room: a tree 20 deep, a 128-byte name and 1e38 all load.
    ASSERT_TRUE(LoadText(ObjectsNested(20)).ok()) << scratchWorld.sceneLoadError();
    // This is exactly the longest name allowed; the case above with 129 bytes is the first to
    // fail. The count loaded with it, 2147483647, is the largest value an int32_t holds.
    const std::string name(128, 'n');
    ASSERT_TRUE(
        LoadText(R"({"objects":[{"name":")" + name +
                 R"(","components":[{"type":"LoaderProbe","speed":1e38,"count":2147483647}]}]})")
            .ok())
        << scratchWorld.sceneLoadError();
    EXPECT_FLOAT_EQ(scratchWorld.Find("/" + name)->GetComponent<LoaderProbe>()->speed, 1e38f);
}

TEST_F(SceneLoaderTest, TemplatesCannotNestObjectsOrAssetsWithoutBound) {
    const auto templates = scratch.path() / "templates";
    std::filesystem::create_directories(templates);
    // A template 10 objects deep, placed 25 deep in a scene: each file is within its own
    // limits, the tree they make together is not.
    std::ofstream(templates / "Tall.json")
        << R"({"template":)" + Nest(10, R"({"name":"T","children":[)", R"({"name":"Top"})", "]}") +
               "}";
    // The scene contributes 25 objects and the template 10 more and a leaf, 36 levels against a
    // limit of 32. As JSON the scene is only 53 levels deep and the template 22, so the reader's
    // own limit of 64 does not catch this.
    Status tall = LoadText(
        R"({"objects":[)" +
        Nest(25, R"({"name":"L","children":[)", R"({"template":"templates/Tall"})", "]}") + "]}");
    ASSERT_FALSE(tall.ok());
    EXPECT_NE(tall.error().find("objects nested deeper than 32 levels"), std::string::npos)
        << tall.error();
    EXPECT_TRUE(scratchWorld.Roots().empty());
    // Placed at the root the same template is 11 levels deep and loads, which shows that the
    // failure above came from the sum and not from the template.
    EXPECT_TRUE(LoadText(R"({"objects":[{"template":"templates/Tall"}]})").ok())
        << scratchWorld.sceneLoadError();

    // Templates that each spawn the next, 40 files long: read one inside the other.
    for (int i = 0; i < 40; ++i)
        std::ofstream(templates / ("Chain" + std::to_string(i) + ".json"))
            << R"({"template":{"name":"C","components":[{"type":"LoaderProbe","spawn":"templates/Chain)" +
                   std::to_string(i + 1) + R"("}]}})";
    // The last file spawns nothing, so the chain is finite and each file in it exists. The failure
    // can then only be about its length, not a missing file or a loop.
    std::ofstream(templates / "Chain40.json") << R"({"template":{"name":"End"}})";
    Status chain = LoadText(
        R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","spawn":"templates/Chain0"}]}]})");
    ASSERT_FALSE(chain.ok());
    EXPECT_NE(chain.error().find("a chain of more than 32 assets"), std::string::npos)
        << chain.error();
    // A message that added a place for each file of the chain would outgrow this bound.
    EXPECT_LE(chain.error().size(), 700u) << chain.error();
}

TEST_F(SceneLoaderTest, SmallFilesCannotAskForHugeMemory) {
    // 10,001 two-byte entries would size a list of 10,001 records before reading one.
    std::string entries = "[{}";
    for (int i = 0; i < 10000; ++i)
        entries += ",{}";
    entries += "]";
    Status list =
        LoadText(R"({"objects":[{"name":"A","components":[{"type":"LoaderProbe","entries":)" +
                 entries + "}]}]}");
    ASSERT_FALSE(list.ok());
    EXPECT_NE(list.error().find(
                  "/A: LoaderProbe.entries: a list of 10001 entries, more than the 10000 allowed"),
              std::string::npos)
        << list.error();

    // A template of 1,000 objects named 51 times in a 2 KB scene, against a limit lowered to
    // 50,000 (the real one is a million, which a test should not build).
    EXPECT_GE(kMaxObjectsPerLoad, 1000000) << "a 1,600-tile island must load";
    // The limit is shared state that outlives this test. Restoring it in a destructor also covers
    // the case where an ASSERT returns from the test early; without that, later tests would run
    // with the lowered limit.
    struct Limit {
        // This initialiser runs before the constructor's body, so it stores the old limit and not
        // 50000.
        int64_t saved = ObjectsPerLoadLimit();
        Limit() { ObjectsPerLoadLimit() = 50000; }
        ~Limit() { ObjectsPerLoadLimit() = saved; }
    } limit;
    const auto templates = scratch.path() / "templates";
    std::filesystem::create_directories(templates);
    // The list starts with one child and the loop adds 999, so with the parent each placement
    // makes 1001 objects. Fifty-one placements come to 51051, over the limit, while a single one
    // is far below it.
    std::string crowd = R"({"template":{"name":"Crowd","children":[{})";
    for (int i = 1; i < 1000; ++i)
        crowd += ",{}";
    std::ofstream(templates / "Crowd.json") << crowd + "]}}";
    std::string scene = R"({"objects":[{"template":"templates/Crowd"})";
    for (int i = 1; i < 51; ++i)
        scene += R"(,{"template":"templates/Crowd"})";
    Status many = LoadText(scene + "]}");
    ASSERT_FALSE(many.ok());
    EXPECT_NE(many.error().find("more than 50000 objects in one load (counting the objects of "
                                "templates)"),
              std::string::npos)
        << many.error();
    EXPECT_TRUE(scratchWorld.Roots().empty());
    // The count is per load: the next one starts afresh.
    EXPECT_TRUE(LoadText(R"({"objects":[{"template":"templates/Crowd"}]})").ok())
        << scratchWorld.sceneLoadError();
}

TEST_F(SceneLoaderTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    const auto scenes = scratch.path() / "scenes";
    // LoadText is not used in this test, so this call also creates the scenes folder that the
    // other entries are put in.
    std::filesystem::create_directories(scenes / "Folder.json");
    // Opening a pipe for reading normally waits until something opens it for writing, which never
    // happens here. A loader that simply opened the file would hang the test instead of failing
    // it.
    ASSERT_EQ(::mkfifo((scenes / "Pipe.json").c_str(), 0600), 0);
    {
        // The inner block closes the file, so the byte is on disk before the loads below. Seeking
        // to 5 * 1048576 - 1 and writing one byte gives a size of 5242880, past the limit of 4
        // MiB.
        std::ofstream big(scenes / "Huge.json");
        big.seekp((5 << 20) - 1);
        big << ' ';  // sparse: 5 MiB on paper, nothing on disk
    }
    // Reading this device never reaches an end and it reports no useful size, so a check on size
    // alone would not stop it; the kind of file has to be checked too.
    std::filesystem::create_symlink("/dev/zero", scenes / "Zero.json");
    struct Case {
        const char* scene;
        const char* expect;
    };
    const Case cases[] = {
        {"Folder", "Folder.json: not a regular file"},
        {"Pipe", "Pipe.json: not a regular file"},
        {"Zero", "Zero.json: not a regular file"},
        {"Huge", "Huge.json: 5242880 bytes, more than the 4194304 allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Status s = scratchWorld.LoadSceneNow(c.scene);
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().find(c.expect), std::string::npos) << s.error();
    }
}

TEST_F(SceneLoaderTest, BrokenSpritesAreReportedWhereTheyAreDefined) {
    const auto sprites = scratch.path() / "sprites";
    std::filesystem::create_directories(sprites);
    struct Case {
        const char* name;
        std::string json;
        const char* expect;
    };
    // In the last case the byte c3 is at column 25 and promises a second byte of the character. 28
    // at column 26 is not a continuation byte, so the error is reported there.
    const Case cases[] = {
        {"colour beyond a double", R"({"shape":"log","color":[1e400,0,0]})",
         "sprites/Bad.json: sprites/Bad: color: number out of range"},
        {"unknown shape", R"({"shape":"dragon"})",
         "sprites/Bad.json: sprites/Bad: shape: unknown shape \"dragon\" (one of: "},
        {"label longer than an icon holds", R"({"shape":"log","label":"a whole sentence here"})",
         "sprites/Bad.json: sprites/Bad: label: a label of 21 bytes, more than the 16 allowed"},
        {"label not UTF-8", "{\"shape\":\"log\",\"label\":\"\xc3\x28\"}",
         "sprites/Bad.json: line 1, column 26 (at label): not valid JSON: text that is not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is rewritten for each case, with a different message expected each time. A
        // result remembered from the previous failed load would make the next case fail.
        std::ofstream(sprites / "Bad.json") << c.json;
        Status s = LoadText(
            R"({"objects":[{"name":"Icon","components":[{"type":"SpriteRenderer","sprite":"sprites/Bad"}]}]})");
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().find(c.expect), std::string::npos) << s.error();
        // Together with the check above this needs both places in one message: the sprite file
        // where the mistake is, and the object and field that asked for it.
        EXPECT_NE(s.error().find("Scratch.json: /Icon: SpriteRenderer.sprite: "), std::string::npos)
            << "the scene names where the sprite is used: " << s.error();
    }
}

TEST_F(SceneLoaderTest, FailedLoadKeepsTheCurrentScene) {
    ASSERT_TRUE(LoadText(R"({"objects":[{"name":"Keep"}]})").ok());
    // The unknown layer belongs to an object that otherwise could be created, so a loader that
    // built objects straight into the running world would leave /New behind or lose /Keep.
    EXPECT_FALSE(LoadText(R"({"objects":[{"name":"New","layer":"Lava"}]})").ok());
    EXPECT_NE(scratchWorld.Find("/Keep"), nullptr);
    EXPECT_EQ(scratchWorld.Find("/New"), nullptr);
    EXPECT_FALSE(scratchWorld.LoadSceneNow("../outside").ok());
}

}  // namespace
}  // namespace tw::test
