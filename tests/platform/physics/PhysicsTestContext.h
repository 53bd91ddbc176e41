// Shared helpers of the physics tests: a world stepped one physics step per frame, shape
// builders, and a component that writes down every contact notice it receives.
#pragma once

#include <string>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/SceneFixture.h"

namespace tw::test {

/// Writes "who: Kind Other @step" for each notice; `step` numbers the physics step that
/// sent it (the first step of the world is 1).
class ContactLog : public Component {
public:
    ContactLog(Journal& journal, std::string who) : journal_(journal), who_(std::move(who)) {}

    void OnTriggerEnter(Collider& c) override { Log("TriggerEnter", c); }
    void OnTriggerStay(Collider& c) override {
        ++stays;
        Log("TriggerStay", c);
    }
    void OnTriggerExit(Collider& c) override { Log("TriggerExit", c); }
    void OnCollisionEnter(const Collision& c) override {
        lastEnter = c;
        Log("CollisionEnter", *c.collider);
    }
    void OnCollisionExit(const Collision& c) override {
        lastExit = c;
        Log("CollisionExit", *c.collider);
    }

    bool logStays = true;
    int stays = 0;
    Collision lastEnter;
    Collision lastExit;

private:
    void Log(const char* kind, Collider& other) {
        if (!logStays && std::string_view(kind) == "TriggerStay")
            return;
        journal_.Add(who_ + ": " + kind + " " + other.gameObject().name + " @" +
                     std::to_string(world().fixedStepCount() + 1));
    }
    Journal& journal_;
    std::string who_;
};

/// Holds the journal in a base that outlives the world: the world's teardown removes the
/// colliders, and their exits still reach the logs.
struct JournalHolder {
    Journal journal;
};

class PhysicsTest : public JournalHolder, public SceneFixture {
protected:
    Physics& physics = world.System<Physics>();

    /// Runs `n` frames of exactly one physics step each.
    void Steps(int n) { Frames(n, 0.02f); }

    GameObject& Object(std::string name, Vec3 position, GameObject* parent = nullptr) {
        GameObject& o = world.CreateObject(std::move(name), parent);
        o.SetPosition(position);
        return o;
    }
    BoxCollider& AddBox(GameObject& o, Vec3 size = Vec3(1), bool trigger = false) {
        auto& b = o.AddComponent<BoxCollider>();
        b.SetSize(size);
        b.SetIsTrigger(trigger);
        return b;
    }
    SphereCollider& AddSphere(GameObject& o, float radius = 0.5f, bool trigger = false) {
        auto& s = o.AddComponent<SphereCollider>();
        s.SetRadius(radius);
        s.SetIsTrigger(trigger);
        return s;
    }
    Rigidbody& AddBody(GameObject& o, bool gravity = true, bool kinematic = false) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.useGravity = gravity;
        rb.isKinematic = kinematic;
        rb.angularDrag = 0;
        return rb;
    }
    ContactLog& AddLog(GameObject& o, std::string who) {
        return o.AddComponent<ContactLog>(journal, std::move(who));
    }
};

}  // namespace tw::test
