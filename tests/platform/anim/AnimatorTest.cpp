// The animator model: state time, animation events, Play, layers, parameters, transitions
// and the IK pass, driven by frames as the game drives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorIKListener.h"
#include "platform/anim/AnimatorSystem.h"
#include "support/SceneFixture.h"

namespace tw::test {

// Receives the swing's events; registered so events can find its methods by name.
class AnimEventProbe : public Component {
public:
    // Entries read "f<frame> <method>", such as "f7 HitStart", so comparing the vector checks the
    // order and the frame of the calls together.
    std::vector<std::string> log;
    // Lets a test call back into the animator while it is still delivering an event; empty unless
    // a test sets it.
    std::function<void()> onHitStart;
    void HitStart() {
        // Logged before the hook runs, so the entry is there even when the hook switches the
        // state.
        Log("HitStart");
        if (onHitStart)
            onHitStart();
    }
    void HitEnd() { Log("HitEnd"); }
    void Opened() { Log("Opened"); }
    // These strings are what an AnimationEvent's method is matched against, so they must equal the
    // names given to At().
    static void Reflect(TypeBuilder<AnimEventProbe>& t) {
        t.Method("HitStart", &AnimEventProbe::HitStart);
        t.Method("HitEnd", &AnimEventProbe::HitEnd);
        t.Method("Opened", &AnimEventProbe::Opened);
    }

private:
    void Log(const char* what) {
        // frameCount() is the world's count, not the animator's: events from a direct Advance
        // before the first frame are logged as "f0".
        log.push_back("f" + std::to_string(world().frameCount()) + " " + what);
    }
};
TW_REGISTER_COMPONENT(AnimEventProbe)

// A second receiver of one of the events, on the same object.
class AnimSecondReceiver : public Component {
public:
    // Counts HitStart calls; the same type serves as a receiver on the worker and as a bystander
    // on another object.
    int hits = 0;
    void HitStart() { ++hits; }
    static void Reflect(TypeBuilder<AnimSecondReceiver>& t) {
        t.Method("HitStart", &AnimSecondReceiver::HitStart);
    }
};
TW_REGISTER_COMPONENT(AnimSecondReceiver)

namespace {

AnimatorState State(std::string name, float length, bool loop,
                    std::vector<AnimationEvent> events = {}) {
    AnimatorState s;
    s.name = std::move(name);
    s.length = length;
    s.loop = loop;
    s.events = std::move(events);
    return s;
}

// The time is in seconds from the start of the state, not a fraction of its length.
AnimationEvent At(float time, std::string method) {
    AnimationEvent e;
    e.time = time;
    e.method = std::move(method);
    return e;
}

AnimatorParameter Param(std::string name, AnimatorParameterType type) {
    AnimatorParameter p;
    p.name = std::move(name);
    p.type = type;
    return p;
}

// The threshold can be left at 0 for If and IfNot, which test a Bool or Trigger and compare no
// number.
AnimatorCondition When(std::string parameter, AnimatorCondition::Mode mode, float threshold = 0) {
    AnimatorCondition c;
    c.parameter = std::move(parameter);
    c.mode = mode;
    c.threshold = threshold;
    return c;
}

// An empty from means any state. The exit time is a fraction of the state's length, so 1.0 on the
// 0.5 s jump means 0.5 s; the default of -1 sets no exit time and leaves the choice to the
// conditions.
AnimatorTransition Go(std::string from, std::string to, std::vector<AnimatorCondition> when,
                      float exitTime = -1) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = std::move(when);
    t.exitTime = exitTime;
    return t;
}

// The worker in miniature: a base layer that runs or swings, and two upper-body layers.
AnimatorController Worker() {
    using Mode = AnimatorCondition::Mode;
    AnimatorController c;
    c.parameters = {Param("speed", AnimatorParameterType::Float),
                    Param("axe_mine", AnimatorParameterType::Bool),
                    Param("digSpeed", AnimatorParameterType::Float),
                    Param("jump", AnimatorParameterType::Trigger)};
    // Index 2 is digSpeed in the list above. It multiplies the time of "dig", so 1 plays that
    // state at its plain rate until a test changes it; keep the index in step when adding
    // parameters.
    c.parameters[2].defaultFloat = 1;
    AnimatorLayer base;
    base.name = "Base Layer";
    // The first and third layers ask for the IK pass and the second does not, which is why the IK
    // test expects calls for 0 and 2.
    base.ikPass = true;
    // Differs from the first state listed, so the tests can tell a named default from a fallback
    // to the first.
    base.defaultState = "run";
    // The swing lists HitEnd before HitStart on purpose of order: the tests expect them by time,
    // 0.105 s before 0.305 s, whatever their place in the list.
    base.states = {State("idle", 1, true), State("run", 0.8f, true),
                   // Times sit between frame boundaries so 1/60 s frames place them exactly.
                   State("swing", 0.5f, true, {At(0.305f, "HitEnd"), At(0.105f, "HitStart")}),
                   State("dig", 1, true, {At(0.505f, "HitStart")}), State("jump", 0.5f, false),
                   State("Chest-Open", 0.5f, false, {At(0.5f, "Opened")})};
    // Index 3 is "dig"; inserting a state before it would put the speed parameter on another one.
    base.states[3].speedParameter = "digSpeed";
    // With axe_mine false, a swing goes back to "run" on the next advance, so tests that play it
    // set the Bool first. "idle" and "dig" have no transition of their own and are left just by
    // the jump trigger or by Play.
    base.transitions = {Go("run", "swing", {When("axe_mine", Mode::If)}),
                        Go("swing", "run", {When("axe_mine", Mode::IfNot)}),
                        Go("", "jump", {When("jump", Mode::If)}), Go("jump", "run", {}, 1.0f)};
    AnimatorLayer running;
    running.name = "UpperBodyRunning";
    // Starts silent while the idle layer below starts at full weight; the weight test swaps the
    // two.
    running.weight = 0;
    running.states = {State("carry", 1, true)};
    AnimatorLayer idle;
    idle.name = "UpperBodyIdle";
    idle.weight = 1;
    idle.ikPass = true;
    // The position in this list is the layer index used across the tests: 0 base, 1 running, 2
    // idle. The idle layer has no states, which a controller may have.
    c.layers = {base, running, idle};
    return c;
}

class AnimatorTest : public SceneFixture {
protected:
    // The world comes from SceneFixture, whose part is built first, so the worker can be created
    // in the initializer list. The probe and the animator share that object, because events call
    // components of the animator's own object.
    AnimatorTest() : worker(world.CreateObject("Worker")) {
        probe = &worker.AddComponent<AnimEventProbe>();
        animator = &worker.AddComponent<Animator>();
        const Status s = animator->SetController(Worker());
        // EXPECT rather than ASSERT: a fatal assertion returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(s.ok()) << s.error();
    }
    GameObject& worker;
    AnimEventProbe* probe;
    Animator* animator;
};

TEST_F(AnimatorTest, EventsFireOncePerLoopAtTheirTimeAndCallTheObjectsComponents) {
    // Added after SetController, so events must also reach components that join the object later.
    auto& second = worker.AddComponent<AnimSecondReceiver>();
    auto& bystander = world.CreateObject("Other").AddComponent<AnimSecondReceiver>();
    animator->SetBool("axe_mine", true);  // else the swing goes back to running
    animator->Play("swing");
    // One second of 1/60 s frames is two passes of the 0.5 s swing. Frame k covers
    // [(k-1)/60, k/60): 0.105 s falls in frame 7, 0.305 s in frame 19, then +30 frames.
    Frames(60);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"f7 HitStart", "f19 HitEnd", "f37 HitStart",
                                                    "f49 HitEnd"}));
    // HitStart passes at 0.105 s and 0.605 s, giving two hits. This component has no HitEnd, and
    // the passes of that event leave it untouched.
    EXPECT_EQ(second.hits, 2) << "every component of the object with the method is called";
    EXPECT_EQ(bystander.hits, 0) << "components of other objects are not";
}

// Calls Advance directly with chosen frame times, since the cases need long, empty and exactly
// fitting frames that steady 1/60 s frames would not give.
TEST(AnimatorPasses, EachPassOfAnEventTimeFiresOnce) {
    struct Case {
        // Also names the case's object and labels its failures.
        const char* what;
        bool loop;
        float eventTime;
        std::vector<float> frames;  // frame times in seconds; the state is 0.5 s long
        size_t fired;
        float normalizedTime;
    };
    // A frame covers its start but not its end. In the first case 1.55 s passes 0.1, 0.6 and 1.1
    // s, so three calls, and 1.55 / 0.5 gives 3.1. With the event at 0, two 0.5 s frames start at
    // 0 and at 0.5 s, and the one due at 1.0 s is left over. A state that does not loop keeps
    // counting beyond 1, as 2.6 / 0.5 = 5.2 shows, yet does not repeat its events. An empty frame
    // covers no moment, not even 0.
    const std::vector<Case> cases = {
        {"a long frame over three passes", true, 0.1f, {1.55f}, 3, 3.1f},
        {"an event at the start fires as the state starts and as it loops",
         true,
         0,
         {0.5f, 0.5f},
         2,
         2},
        {"an event at the end of a held state fires once", false, 0.5f, {0.5f, 0.1f, 2}, 1, 5.2f},
        {"a held state fires each event once", false, 0.2f, {3}, 1, 6},
        {"a frame ending exactly on the event leaves it for the next",
         true,
         0.25f,
         {0.25f},
         0,
         0.5f},
        {"zero-length frames fire nothing", true, 0, {0, 0}, 0, 0},
    };
    // Declared before the world so that the folder outlives it.
    TempFolder data;
    WorldSettings settings;
    settings.dataRoot = data.path();
    World world(settings);
    for (const Case& c : cases) {
        GameObject& o = world.CreateObject(c.what);
        auto& probe = o.AddComponent<AnimEventProbe>();
        auto& animator = o.AddComponent<Animator>();
        AnimatorController ctl;
        ctl.layers.emplace_back();
        // No default state is named, so the layer starts in its single state and the test needs no
        // Play.
        ctl.layers[0].states = {State("s", 0.5f, c.loop, {At(c.eventTime, "Opened")})};
        ASSERT_TRUE(animator.SetController(ctl).ok()) << c.what;
        for (float dt : c.frames)
            animator.Advance(dt);
        EXPECT_EQ(probe.log.size(), c.fired) << c.what;
        // A small tolerance, because the time is a sum of float steps.
        EXPECT_NEAR(animator.GetCurrentAnimatorStateInfo(0).normalizedTime, c.normalizedTime, 1e-4)
            << c.what;
    }
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndRestartsTheStatesTime) {
    // A copy taken at this moment; it does not follow the animator, so it is fetched again after
    // the frames below.
    AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("run")) << "the layer starts in its default state";
    animator->SetBool("axe_mine", true);
    animator->Play("swing");
    Frames(18);  // 0.3 s: HitStart has fired
    info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("swing"));
    EXPECT_FALSE(info.IsName("run"));
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    // 18 frames of 1/60 s are 0.3 s, and 0.3 / 0.5 is 0.6.
    EXPECT_NEAR(info.normalizedTime, 0.6f, 1e-4);
    EXPECT_TRUE(info.loop);

    animator->Play("swing");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0)
        << "playing the state it is in starts it over";
    // Drops the entry from the first swing, leaving what the restarted one adds. The restart came
    // after frame 18 and HitStart falls in a swing's seventh frame, hence f25.
    probe->log.clear();
    Frames(7);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"f25 HitStart"}))
        << "the restarted swing passes its HitStart again";

    // The last argument is a fraction of the state's length: 0.5 starts the swing at 0.25 s.
    animator->Play("swing", 0, 0.5f);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    animator->Play("no such state");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("swing")) << "unknown: ignored";
    // State names are looked up within the given layer; "carry" exists in layer 1 and leaves the
    // base layer's state alone.
    animator->Play("carry", 1);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("carry"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("swing")) << "layers are apart";
}

TEST_F(AnimatorTest, PlayFromAnEventDropsTheRestOfThatPass) {
    // Keeps the transition back to "run" from taking the swing away before its first event.
    animator->SetBool("axe_mine", true);
    animator->Play("swing");
    // Runs inside the Advance below, while HitEnd is still ahead in the same step. The animator
    // must therefore notice that the state changed under it after each call.
    probe->onHitStart = [&] { animator->Play("idle"); };
    animator->Advance(0.4f);  // passes HitStart (0.105) and HitEnd (0.305)
    EXPECT_EQ(probe->log, (std::vector<std::string>{"f0 HitStart"}));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    // The time left in the step is dropped as well: "idle" starts at 0 and is not moved on by the
    // remaining 0.295 s or so.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
}

TEST_F(AnimatorTest, LayerWeightsByName) {
    const int running = animator->GetLayerIndex("UpperBodyRunning");
    const int idle = animator->GetLayerIndex("UpperBodyIdle");
    ASSERT_EQ(running, 1);
    ASSERT_EQ(idle, 2);
    // A missing name gives -1, which the weight calls further down must accept without harm to the
    // real layers.
    EXPECT_EQ(animator->GetLayerIndex("Missing"), -1);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(running), 0) << "from the controller";
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(idle), 1);

    // The finger goes down: the worker's upper body switches to running.
    animator->SetLayerWeight(running, 1);
    animator->SetLayerWeight(idle, 0);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(running), 1);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(idle), 0);

    animator->SetLayerWeight(running, 2.5f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(running), 1) << "clamped to 0..1";
    animator->SetLayerWeight(running, -1);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(running), 0);
    // The setter takes the call for layer 0 but leaves the weight as it is.
    animator->SetLayerWeight(0, 0.25f);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1) << "the base layer always weighs 1";
    animator->SetLayerWeight(animator->GetLayerIndex("Missing"), 1);  // reported, ignored
    // -1 and 3 lie just outside the three layers, and reading either gives 0.
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(-1), 0);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(3), 0);
    EXPECT_EQ(animator->GetLayerName(1), "UpperBodyRunning");
}

TEST_F(AnimatorTest, ParametersByNameAndType) {
    EXPECT_FLOAT_EQ(animator->GetFloat("digSpeed"), 1) << "declared default";
    animator->SetFloat("speed", 0.5f);
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.5f);
    EXPECT_FALSE(animator->GetBool("axe_mine"));
    animator->SetBool("axe_mine", true);
    EXPECT_TRUE(animator->GetBool("axe_mine"));

    // Undeclared names become parameters of the type first set.
    EXPECT_FLOAT_EQ(animator->GetFloat("lean"), 0);
    animator->SetFloat("lean", 3);
    EXPECT_FLOAT_EQ(animator->GetFloat("lean"), 3);

    // Another type's call changes nothing.
    animator->SetBool("speed", true);
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.5f);
    // A Float read as a Bool is false even though its value is 0.5; there is no conversion between
    // types.
    EXPECT_FALSE(animator->GetBool("speed"));
    animator->SetFloat("axe_mine", 7);
    // Still true from the SetBool above, since the SetFloat with 7 was refused.
    EXPECT_TRUE(animator->GetBool("axe_mine"));

    animator->SetTrigger("jump");
    EXPECT_TRUE(animator->GetBool("jump")) << "a set trigger reads as true";
    animator->ResetTrigger("jump");
    EXPECT_FALSE(animator->GetBool("jump"));
}

TEST_F(AnimatorTest, TransitionsFollowTheParameters) {
    auto state = [&] { return animator->GetCurrentAnimatorStateInfo(0).name; };
    Frames(1);
    EXPECT_EQ(state(), "run");
    animator->SetBool("axe_mine", true);
    Frames(1);
    EXPECT_EQ(state(), "swing");
    // Transitions are decided before time moves on, so the frame that enters the swing also plays
    // it: 1/60 s of 0.5 s is about 0.033.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, (1.0f / 60) / 0.5f, 1e-4)
        << "the new state starts and advances within the frame";
    Frames(30);
    // The swing has now played 31 frames. HitStart fell in its 7th and HitEnd in its 19th; the
    // next HitStart would come in the 37th.
    EXPECT_EQ(probe->log.size(), 2u) << "the swing's events fire as it plays";
    animator->SetBool("axe_mine", false);
    Frames(1);
    EXPECT_EQ(state(), "run");

    // A trigger from any state; used once, then cleared.
    animator->SetTrigger("jump");
    Frames(1);
    EXPECT_EQ(state(), "jump");
    // Taking the transition uses up the trigger. Left set, it would match again from any state and
    // could start another jump.
    EXPECT_FALSE(animator->GetBool("jump"));
    // The jump holds until its exit time (its end), then runs again.
    Frames(28);
    // The jump has played 29 frames, about 0.483 s, just short of its 0.5 s end.
    EXPECT_EQ(state(), "jump");
    // Brings it to 32 frames, about 0.533 s. The checks keep clear of frame 30, where float
    // rounding would decide which side of the exit time it lands on.
    Frames(3);
    EXPECT_EQ(state(), "run");
}

TEST_F(AnimatorTest, SpeedsScaleTheStatesTime) {
    animator->Play("dig");
    // Set after Play and still effective, because the parameter is read as time advances and not
    // when the state starts.
    animator->SetFloat("digSpeed", 5);  // the worker's dig speed
    animator->Advance(0.1f);
    // 0.1 s x 5 is 0.5 s of the 1 s dig, just before its event at 0.505 s.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5);
    EXPECT_EQ(probe->log.size(), 0u);
    animator->Advance(0.01f);
    EXPECT_EQ(probe->log.size(), 1u) << "0.55 s of the dig passed its 0.505 s stroke";

    // The animator's speed multiplies the state's: 0.5 x 5 is 2.5, so 0.2 s adds 0.5 s.
    animator->speed = 0.5f;
    animator->Advance(0.2f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.55f + 0.5f, 1e-5);
    // Zero stops the state's time where it is, even over a full second.
    animator->speed = 0;
    animator->Advance(1);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.05f, 1e-5);
}

TEST_F(AnimatorTest, OnlyAnEnabledAnimatorOnAnActiveObjectAdvances) {
    animator->SetBool("axe_mine", true);
    animator->Play("swing");
    animator->SetEnabled(false);
    // Were these frames counted, the swing would stand at 0.333 instead of 0.
    Frames(10);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    animator->SetEnabled(true);
    // The component itself is enabled here; the inactive object alone must hold it back.
    worker.SetActive(false);
    Frames(10);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    worker.SetActive(true);
    Frames(15);
    // 15 frames are 0.25 s, half the swing, so the 20 idle frames are not caught up on later.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4);
    // The fixture's worker, probe and animator must not be used after this. The check asks the
    // system instead, after one more frame, and expects 0 as this was the world's one animator.
    world.Destroy(&worker);
    Frames(1);
    EXPECT_EQ(world.System<AnimatorSystem>().animatorCount(), 0u);
}

// Holds the worker's hands on the stack's handles, as the carry stack does.
class HandPlacer : public Component, public AnimatorIKListener {
public:
    // Cleared by the test to stop setting goals while still recording the calls.
    bool holding = true;
    std::vector<int> layers;
    // Called once per layer with an IK pass, so the goals are set twice a frame here, with the
    // same values. It is reached through the AnimatorIKListener interface and not by a method
    // name.
    void OnAnimatorIK(int layer) override {
        layers.push_back(layer);
        if (!holding)
            return;
        Animator* a = GetComponent<Animator>();
        a->SetIKPosition(AvatarIKGoal::RightHand, Vec3(0.5f, 1, 0.3f));
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
        a->SetIKRotation(AvatarIKGoal::RightHand, Euler(0, 90, 0));
        a->SetIKRotationWeight(AvatarIKGoal::RightHand, 1);
        // The left hand gets a position but no rotation or rotation weight, so the test can see
        // that the two weights are separate.
        a->SetIKPosition(AvatarIKGoal::LeftHand, Vec3(-0.5f, 1, 0.3f));
        a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
    }
};

TEST_F(AnimatorTest, IkPassCallsListenersPerIkLayerEachFrameAndGoalsLastAFrame) {
    auto& hands = worker.AddComponent<HandPlacer>();
    Frames(2);
    // Two frames with layers 0 and 2 give four calls, in layer order. Layer 2 is called although
    // it has no states.
    EXPECT_EQ(hands.layers, (std::vector<int>{0, 2, 0, 2})) << "layers with ikPass, every frame";
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 1);
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::RightHand), Vec3(0.5f, 1, 0.3f));
    // Compares the angle between the rotations, which allows for rounding in the quaternion's
    // parts.
    EXPECT_NEAR(Angle(animator->GetIKRotation(AvatarIKGoal::RightHand), Euler(0, 90, 0)), 0, 1e-3);
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 1);
    EXPECT_EQ(animator->ikGoal(AvatarIKGoal::LeftHand).position, Vec3(-0.5f, 1, 0.3f));
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::LeftHand), 0);

    // The stack empties: the goals are no longer set, and the hands go free.
    hands.holding = false;
    // The listener still runs but sets nothing, so weights of 0 show that the goals of the frame
    // before were cleared first.
    Frames(1);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 0);
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 0);

    // Emptied first, so an entry found afterwards can come from the disabled listener alone.
    hands.layers.clear();
    hands.SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(hands.layers.empty()) << "a disabled listener is not called";

    // Set outside an IK pass and read back at once, before a frame can clear it.
    animator->SetIKPositionWeight(AvatarIKGoal::LeftFoot, 3);
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftFoot), 1) << "clamped";
}

TEST(AnimatorWithoutController, HasOneBaseLayerWithoutStates) {
    TempFolder data;
    WorldSettings settings;
    settings.dataRoot = data.path();
    World world(settings);
    auto& o = world.CreateObject("Plain");
    // Done before the component is added, so that adding it does not wake it.
    o.SetActive(false);
    auto& a = o.AddComponent<Animator>();
    // Before its Awake (the object is inactive) the animator already answers.
    EXPECT_EQ(a.layerCount(), 1);
    EXPECT_EQ(a.GetLayerIndex("Base Layer"), 0);
    // Without a state the info is empty, with a length of 0, instead of an error.
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).name.empty());
    EXPECT_FLOAT_EQ(a.GetCurrentAnimatorStateInfo(0).length, 0);
    a.SetFloat("speed", 0);
    o.SetActive(true);
    // Waking and running a frame must work with no state to advance.
    world.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(a.GetFloat("speed"), 0);
    AnimatorController bad;
    bad.layers.emplace_back();
    // The length divides the state's time to give normalizedTime, so 0 cannot be accepted.
    bad.layers[0].states = {State("s", 0, true)};
    const Status s = a.SetController(bad);
    // Set from code, the message starts with the object's path; loaded from a scene, it starts
    // with the file. The part from "layers[0]" on is the same in both.
    EXPECT_EQ(s.error(),
              "Animator on '/Plain': layers[0].states[0].length: must be greater than 0 seconds");
    EXPECT_EQ(a.layerCount(), 1) << "a refused controller changes nothing";
}

}  // namespace
}  // namespace tw::test
