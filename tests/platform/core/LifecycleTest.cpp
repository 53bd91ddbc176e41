// The order of lifecycle callbacks, activation, removal and checked references.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/World.h"
#include "platform/scene/Reflect.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Records which lifecycle callback ran on which component and compares the record with the
// expected order. Probe writes each callback through this pointer into the journal of the running
// LifecycleTest, which sets the pointer on construction and clears it on destruction. Tests empty
// the journal between phases, so a comparison covers just the calls since then. The remaining
// tests read poses, checked references, or what a component saw inside its own Awake.
Journal* g_journal = nullptr;

class Probe : public Component {
public:
    explicit Probe(std::string name) : tagName(std::move(name)) {}
    std::string tagName;
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override {
        Log("Update");
        // Runs inside the update walk, so a test can change the world in the middle of a frame.
        // The log line comes first, so whatever the callback causes is listed after it.
        if (onUpdate)
            onUpdate(*this);
    }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    std::function<void(Probe&)> onUpdate;

private:
    void Log(const char* what) {
        if (g_journal)
            g_journal->Add(tagName + "." + what);
    }
};

class LifecycleTest : public SceneFixture {
protected:
    LifecycleTest() { g_journal = &journal; }
    // This body runs before the journal member is destroyed, and the base class goes last. Probes
    // that are torn down with the world then find no journal instead of a dead one.
    ~LifecycleTest() override { g_journal = nullptr; }
    Probe& AddProbe(GameObject& o, std::string name) {
        return o.AddComponent<Probe>(std::move(name));
    }
    Journal journal;
};

TEST_F(LifecycleTest, AwakeAndEnableRunAtOnceStartBeforeFirstUpdate) {
    auto& obj = world.CreateObject("A");
    AddProbe(obj, "a");
    // No frame has run yet: AddComponent makes both calls itself when the object is active.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    journal.Clear();
    // The first frame at 1/60 s covers no 0.02 s physics step yet.
    Frames(1);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    journal.Clear();
    // The second frame reaches 0.0333 s: one fixed step, before Update.
    Frames(1);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentCreatedDuringUpdateStartsSameFrameUpdatesNext) {
    auto& obj = world.CreateObject("A");
    auto& a = AddProbe(obj, "a");
    Frames(1);
    a.onUpdate = [&](Probe& self) {
        self.onUpdate = nullptr;
        AddProbe(world.CreateObject("B"), "b");
    };
    journal.Clear();
    Frames(1);
    // b is awake at once; its Start comes after LateUpdate, before drawing.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "b.Awake",
                                                       "b.OnEnable", "a.LateUpdate", "b.Start"}));
    journal.Clear();
    // The frame before left 0.0333 - 0.02 = 0.0133 s over, and 0.0167 more makes 0.03, so this
    // frame again holds one fixed step. It is the first that b takes part in, since b has now
    // started.
    Frames(1);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                        "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnFirstActivation) {
    auto& parent = world.CreateObject("P");
    auto& child = world.CreateObject("C", &parent);
    // The child's own flag stays on; an inactive ancestor is enough to hold its components back.
    parent.SetActive(false);
    AddProbe(child, "c");
    EXPECT_TRUE(journal.lines.empty()) << "no Awake while the parent is inactive";
    Frames(3);
    EXPECT_TRUE(journal.lines.empty());
    parent.SetActive(true);
    // Both calls happen inside SetActive, without a frame. Start is not among them, as it waits
    // for the next frame.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    journal.Clear();
    // Off and on again with no frame between still gives both callbacks; the pair is not folded
    // into no change.
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}))
        << "Awake runs once only";
}

TEST_F(LifecycleTest, DestroyRemovesAtEndOfFrameAndRefReadsEmpty) {
    auto& obj = world.CreateObject("A");
    auto& child = world.CreateObject("Child", &obj);
    Probe& p = AddProbe(child, "c");
    // Once the objects are removed, the plain references obj, child and p must not be used, so the
    // test asks these checked ones instead.
    Ref<GameObject> ref(&obj);
    Ref<Probe> probeRef(&p);
    Frames(1);
    journal.Clear();
    // Only the parent is named; the child and its probe go with it.
    world.Destroy(&obj);
    EXPECT_TRUE(ref) << "still usable until the end of the frame";
    EXPECT_TRUE(obj.destroyPending());
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probeRef);
    // The last frame still runs the usual callbacks before the removal, so only the two final
    // lines are compared.
    EXPECT_EQ(journal.lines.back(), "c.OnDestroy");
    EXPECT_EQ(journal.lines[journal.lines.size() - 2], "c.OnDisable");
    EXPECT_EQ(world.Roots().size(), 0u);
}

TEST_F(LifecycleTest, DestroyWithDelayWaitsThatLong) {
    auto& obj = world.CreateObject("A");
    Ref<GameObject> ref(&obj);
    world.Destroy(&obj, 0.5f);
    // 0.49 s falls short of the delay and 0.51 s in total is past it. The margin keeps rounding in
    // the summed time from deciding the result.
    Step(0.49);
    EXPECT_TRUE(ref);
    Step(0.02);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, SurvivorsKeepTheirSubtreeAcrossSceneLoads) {
    auto& keep = world.CreateObject("Keep");
    world.CreateObject("KeepChild", &keep);
    auto& lose = world.CreateObject("Lose");
    Ref<GameObject> keepRef(&keep), loseRef(&lose);
    // Only the root is marked; KeepChild survives because it hangs below it.
    world.DontDestroyOnLoad(keep);
    ASSERT_TRUE(world.LoadSceneNow("Empty").ok()) << world.sceneLoadError();
    EXPECT_TRUE(keepRef);
    EXPECT_NE(keep.Find("KeepChild"), nullptr);
    EXPECT_FALSE(loseRef);
    EXPECT_EQ(world.activeSceneName(), "Empty");
}

TEST_F(LifecycleTest, TransformsComposeInTheGameConvention) {
    auto& parent = world.CreateObject("P");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 90, 0});
    auto& child = world.CreateObject("C", &parent);
    child.SetLocalPosition({0, 0, 1});
    // A positive yaw turns +z toward +x.
    const Vec3 p = child.position();
    // Yaw 90 turns the local (0, 0, 1) into (1, 0, 0), and the parent's x of 10 makes it 11.
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    // Re-parenting keeps the world pose.
    child.SetParent(nullptr);
    // Without a parent, local and world pose are the same, so the local position must have been
    // rewritten from (0, 0, 1) to (11, 0, 0).
    EXPECT_NEAR(child.localPosition.x, 11, 1e-5);
    EXPECT_NEAR(child.eulerAngles().y, 90, 1e-3);
}

// World poses are cached; every way a pose can change above or at an object must show in
// its world position at once.
TEST_F(LifecycleTest, WorldPosesFollowEveryChangeAboveThem) {
    auto& top = world.CreateObject("Top");
    auto& mid = world.CreateObject("Mid", &top);
    auto& leaf = world.CreateObject("Leaf", &mid);
    leaf.SetLocalPosition({0, 0, 1});
    // Each call reads the world position and so fills the cache again. The next change then has to
    // drop a value that was really cached.
    auto near = [&](Vec3 want) {
        const Vec3 p = leaf.position();
        return glm::length(p - want) < 1e-4f;
    };
    EXPECT_TRUE(near({0, 0, 1}));
    top.SetLocalPosition(top.localPosition + Vec3((5), 0, 0));  // moved two levels up
    EXPECT_TRUE(near({5, 0, 1}));
    mid.SetLocalEulerAngles({0, 90, 0});
    // Mid's yaw turns (0, 0, 1) into (1, 0, 0) before Top's offset of 5 is added.
    EXPECT_TRUE(near({6, 0, 0}));
    top.SetLocalScale(Vec3(2));
    // Top's scale stretches what hangs below it, not its own position: 5 + 2 * 1 = 7.
    EXPECT_TRUE(near({7, 0, 0}));
    EXPECT_NEAR(leaf.lossyScale().x, 2, 1e-6);
    leaf.SetLocalPosition(Vec3(leaf.localPosition.x, leaf.localPosition.y, (2)));
    // The leaf's local z is now 2, so 5 + 2 * 2 = 9.
    EXPECT_TRUE(near({9, 0, 0}));
    EXPECT_NEAR(leaf.eulerAngles().y, 90, 1e-3);
    // A new parent, keeping the local pose, puts the leaf under the other branch.
    auto& other = world.CreateObject("Other");
    other.SetLocalPosition({0, 3, 0});
    // Its own pose read just before, so nothing but the new parent changes on the way.
    EXPECT_NEAR(leaf.localToWorld()[3].x, 9, 1e-4);
    // False keeps the local (0, 0, 2) and lets the world pose change. The yaw and the scale came
    // from Mid and Top, so both are gone under Other.
    leaf.SetParent(&other, false);
    EXPECT_TRUE(near({0, 3, 2}));
    EXPECT_NEAR(leaf.eulerAngles().y, 0, 1e-3);
    EXPECT_FLOAT_EQ(leaf.localToWorld()[3].y, 3);
}

TEST(EulerTest, AnglesRoundTripInZXYOrder) {
    const std::vector<Vec3> cases = {{0, 0, 0},    {30, 0, 0},    {0, 45, 0},    {0, 0, 60},
                                     {10, 20, 30}, {350, 200, 5}, {80, 100, 170}};
    for (const Vec3& e : cases) {
        const Quat q = Euler(e);
        // Rotations are compared rather than angles, because different triples can mean the same
        // turn, such as 350 and -10 degrees.
        const Quat back = Euler(EulerAngles(q));
        EXPECT_LT(Angle(q, back), 0.01f) << e.x << "," << e.y << "," << e.z;
    }
    // z applies first, then x, then y: rotating +x by z=90 then y=90 gives -z... check one.
    const Vec3 v = Euler(0, 90, 90) * Vec3(1, 0, 0);
    // The z turn takes +x to +y, and the yaw about y leaves it there. With the yaw first the
    // result would be (0, 0, -1), so this point tells the two orders apart.
    EXPECT_NEAR(v.x, 0, 1e-5);
    EXPECT_NEAR(v.y, 1, 1e-5);
    EXPECT_NEAR(v.z, 0, 1e-5);
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

class ChildCounter : public Component {
public:
    size_t seenInAwake = 0;
    void Awake() override {
        // The count includes the component itself, so parent, child and grandchild make 3.
        seenInAwake = gameObject().GetComponentsInChildren<ChildCounter>().size();
    }
};

TEST(ActivationTest, ParentAwakeSeesTheWholeActiveSubtree) {
    World world;
    auto& parent = world.CreateObject("P");
    // Switched off while the components are added, so no Awake runs until all three are in place.
    parent.SetActive(false);
    auto& child = world.CreateObject("C", &parent);
    auto& grandchild = world.CreateObject("G", &child);
    auto& p = parent.AddComponent<ChildCounter>();
    child.AddComponent<ChildCounter>();
    grandchild.AddComponent<ChildCounter>();
    parent.SetActive(true);
    EXPECT_EQ(p.seenInAwake, 3u) << "children are active when the parent's Awake runs";
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

class TagSeeker : public Component {
public:
    bool foundInAwake = false;
    void Awake() override { foundInAwake = world().FindWithTag("Player") != nullptr; }
    // This type reads nothing from level data, so no fields are described.
    static void Reflect(TypeBuilder<TagSeeker>&) {}
};
// Lets the scene loader create the component from the type name in the JSON. Components that tests
// add from code don't need this.
TW_REGISTER_COMPONENT(TagSeeker)

TEST(SceneLoadTest, AwakeFindsObjectsListedLaterInTheFile) {
    // Declared before the world, so it is destroyed after it.
    TempFolder data;
    std::filesystem::create_directories(data.path() / "scenes");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the load. Seeker is listed ahead of the tagged Worker: a loader that woke each object
    // as it was created would find no Player yet.
    std::ofstream(data.path() / "scenes" / "Order.json")
        << R"({"objects": [{"name": "Seeker", "components": [{"type": "TagSeeker"}]},
                           {"name": "Worker", "tag": "Player"}]})";
    WorldSettings settings;
    settings.assetRoot = data.path();
    settings.dataRoot = data.path() / "data";
    World world(settings);
    ASSERT_TRUE(world.LoadSceneNow("Order").ok());
    // The flag was set during the load itself, as no frame has run.
    EXPECT_TRUE(world.Find("/Seeker")->GetComponent<TagSeeker>()->foundInAwake);
}

}  // namespace
}  // namespace tw::test
