/*
 * Turns level JSON into trees of detached game objects, refusing the whole load at the first
 * error. LoadSceneFile checks the file and hands each entry to BuildObject, which makes a bare
 * object or a template instance, applies overrides, attaches components and recurses into
 * children. Field readers may queue reference lookups on the shared LoadContext, and those run
 * once every root exists. Depth and object counts live in file-level counters without a lock, so
 * loads must not overlap on different threads.
 */
#include "platform/scene/SceneLoader.h"

#include <array>

#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/scene/Assets.h"
#include "platform/scene/JsonReader.h"

namespace tw {

bool IsSafeSceneName(std::string_view name) {
    return IsSafeAssetPath(name);
}

// Friend of GameObject: wires children and components of detached trees.
class SceneBuilder {
public:
    // The parent takes ownership and the child gets a pointer back, so both halves are set
    // together. Appending keeps the order of the JSON, after any children the template brought.
    static void AddChild(GameObject& parent, std::unique_ptr<GameObject> child) {
        child->SetParentLink(&parent);
        parent.children_.push_back(std::move(child));
    }
    static void SetActiveSelf(GameObject& o, bool active) { o.activeSelf_ = active; }
};

namespace {

// Template instances may nest; a template that contains itself would never end.
constexpr int kMaxTemplateDepth = 16;
int g_templateDepth = 0;
// Objects inside objects, counted through template instances too, so no file or chain of
// templates can build a tree deep enough to exhaust the stack of this builder or of the
// tree walks that follow. Level data nests a few levels; the worker's bones are the deepest.
constexpr int kMaxObjectDepth = 32;
// BuildObject calls in progress. A root sees 0 and the 32nd object of a chain sees 31; the 33rd
// sees 32 and is refused before it is made.
int g_objectDepth = 0;
// Object names are shown in paths and messages and typed by designers.
constexpr size_t kMaxNameBytes = 128;

int64_t g_objectsBuilt = 0;
bool g_budgetActive = false;

// Lowers the counter on every way out, early error returns included; a missed decrement would make
// later loads hit the limit too soon.
struct DepthGuard {
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    int& depth_;
};

Status CheckName(const std::string& name, LoadContext& ctx) {
    if (name.size() > kMaxNameBytes)
        return ctx.Fail("a name of " + std::to_string(name.size()) + " bytes, more than the " +
                        std::to_string(kMaxNameBytes) + " allowed");
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
    // refused as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return ctx.Fail("a name with a control character: " + QuoteText(name));
    return {};
}

// Looks each key of j up among the type's registered fields. j must be an object, which both
// callers check. Under "components", "type" has already chosen the component and is skipped; under
// "set" the type is the enclosing key, so a "type" there counts as an ordinary field name.
Status ApplyComponentFields(Component& c, const ComponentInfo& info, const Json& j,
                            LoadContext& ctx, bool allowType) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (allowType && key == "type")
            continue;
        ctx.where().field = info.name + "." + key;
        if (key == "enabled") {
            if (!it->is_boolean())
                return ctx.Fail("expected true or false");
            c.SetEnabled(it->get<bool>());
            continue;
        }
        const FieldEntry<Component>* f = nullptr;
        for (auto& e : info.fields)
            if (e.name == key) {
                f = &e;
                break;
            }
        if (!f)
            return ctx.Fail("unknown field");
        // The reader may keep the field's address for a deferred reference, so the component must
        // stay where it is until RunDeferred has finished.
        if (Status s = f->read(c, *it, ctx); !s)
            return s;
    }
    ctx.where().field.clear();
    return {};
}

// Keys left out keep what the object already has: an instance of a template placed at (1, 0, 2)
// that gives only "scale" stays at (1, 0, 2).
Status ReadTransform(const Json& j, GameObject& o, LoadContext& ctx) {
    auto vec3 = [&](const char* key, Vec3& out) -> Status {
        if (!j.contains(key))
            return {};
        ctx.where().field = key;
        Status s = FieldCodec<Vec3>::Read(j[key], out, ctx);
        ctx.where().field.clear();
        return s;
    };
    Vec3 position = o.localPosition;
    if (Status s = vec3("position", position); !s)
        return s;
    o.SetLocalPosition(position);
    // The angles start from zero, not from the current rotation, so applying them without the key
    // would wipe out a template's rotation.
    if (j.contains("rotation")) {
        Vec3 e(0);
        if (Status s = vec3("rotation", e); !s)
            return s;
        o.SetLocalRotation(Euler(e));
    }
    Vec3 scale = o.localScale;
    Status s = vec3("scale", scale);
    o.SetLocalScale(scale);
    return s;
}

}  // namespace

int64_t& ObjectsPerLoadLimit() {
    static int64_t limit = kMaxObjectsPerLoad;
    return limit;
}

// Only an outermost budget resets the count, so one has to exist before the first BuildObject of a
// load. A nested one finds the flag set and leaves the running total alone.
ObjectBudget::ObjectBudget() : outermost_(!g_budgetActive) {
    if (outermost_) {
        g_budgetActive = true;
        g_objectsBuilt = 0;
    }
}

ObjectBudget::~ObjectBudget() {
    if (outermost_)
        g_budgetActive = false;
}

// The order matters: limits and name first, so that later messages carry the object's path; then
// unknown keys, before anything is built; then the object, its overrides, its components and its
// children. On an error the partly built tree is destroyed with obj. An empty parentPath marks a
// root and gives "/Name".
Result<std::unique_ptr<GameObject>> BuildObject(const Json& j, LoadContext& ctx,
                                                const std::string& parentPath) {
    static constexpr std::array<std::string_view, 11> kKeys = {
        "name",  "tag",        "layer",    "active",   "position", "rotation",
        "scale", "components", "children", "template", "set"};
    const std::string savedPath = ctx.where().objectPath;
    if (!j.is_object())
        return ctx.Fail("expected an object description");
    if (g_objectDepth >= kMaxObjectDepth)
        return ctx.Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) +
                        " levels (counting the objects of templates)");
    DepthGuard depth(g_objectDepth);
    if (++g_objectsBuilt > ObjectsPerLoadLimit())
        return ctx.Fail("more than " + std::to_string(ObjectsPerLoadLimit()) +
                        " objects in one load (counting the objects of templates)");
    std::string name = "GameObject";
    if (j.contains("name")) {
        ctx.where().field = "name";
        if (!j["name"].is_string())
            return ctx.Fail("\"name\" must be a string");
        name = j["name"].get<std::string>();
        if (Status s = CheckName(name, ctx); !s)
            return Error{s.error()};
        ctx.where().field.clear();
    }
    ctx.where().objectPath = parentPath + "/" + name;
    ctx.where().field.clear();
    // A misspelt key such as "postion" fails here; otherwise it would be ignored and the object
    // would quietly keep its default position.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (auto k : kKeys)
            known |= it.key() == k;
        if (!known) {
            ctx.where().field = it.key();
            return ctx.Fail("unknown key");
        }
    }

    std::unique_ptr<GameObject> obj;
    if (j.contains("template")) {
        ctx.where().field = "template";
        std::string path;
        if (Status s = ReadAssetPath(j["template"], ctx, path); !s)
            return Error{s.error()};
        if (g_templateDepth >= kMaxTemplateDepth)
            return ctx.Fail("templates nested too deep (a template contains itself?)");
        auto t = ctx.world().assets().LoadTemplate(path);
        if (!t)
            return ctx.Fail(t.error());
        // Declared outside the block so that the result outlives the depth guard, which covers
        // Build alone.
        Result<std::unique_ptr<GameObject>> built = Error{};
        {
            DepthGuard nested(g_templateDepth);
            built = t.value()->Build(ctx.world());
        }
        if (!built)
            return ctx.Fail(built.error());
        obj = std::move(built).value();
        // An unnamed instance keeps the template's name; assigning regardless would rename it to
        // the default, GameObject.
        if (j.contains("name"))
            obj->name = name;
        ctx.where().field.clear();
    } else {
        obj = std::make_unique<GameObject>(ctx.world(), name);
    }

    if (j.contains("tag")) {
        ctx.where().field = "tag";
        if (!j["tag"].is_string() || !IsKnownTag(j["tag"].get<std::string>()))
            return ctx.Fail("unknown tag " + DescribeValue(j["tag"]));
        obj->tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
        ctx.where().field = "layer";
        // Layers go by name only: a number takes the -1 branch and fails like an unknown name.
        const int layer = j["layer"].is_string() ? NameToLayer(j["layer"].get<std::string>()) : -1;
        if (layer < 0)
            return ctx.Fail("unknown layer " + DescribeValue(j["layer"]));
        obj->SetLayer(layer);
    }
    if (j.contains("active")) {
        ctx.where().field = "active";
        if (!j["active"].is_boolean())
            return ctx.Fail("expected true or false");
        SceneBuilder::SetActiveSelf(*obj, j["active"].get<bool>());
    }
    ctx.where().field.clear();
    if (Status s = ReadTransform(j, *obj, ctx); !s)
        return Error{s.error()};

    // Runs before "components", so it reaches the components that came with the template and not
    // those this entry adds.
    if (j.contains("set")) {
        const Json& set = j["set"];
        ctx.where().field = "set";
        if (!set.is_object())
            return ctx.Fail("expected {TYPE: {FIELD: VALUE}}");
        for (auto it = set.begin(); it != set.end(); ++it) {
            ctx.where().field = "set." + it.key();
            const ComponentInfo* info = ComponentRegistry::Instance().Find(it.key());
            if (!info)
                return ctx.Fail("unknown type");
            if (!it->is_object())
                return ctx.Fail("expected {FIELD: VALUE}");
            Component* target = nullptr;
            for (auto& c : obj->components()) {
                const Component& candidate = *c;
                // Compares exact dynamic types, as the registered readers cast to that type
                // unchecked. A component of a derived type is passed over, and of several of the
                // same type the first gets the values.
                if (std::type_index(typeid(candidate)) == info->type) {
                    target = c.get();
                    break;
                }
            }
            if (!target)
                return ctx.Fail("the template has no such component");
            if (Status s = ApplyComponentFields(*target, *info, *it, ctx, false); !s)
                return Error{s.error()};
        }
    }

    if (j.contains("components")) {
        const Json& comps = j["components"];
        ctx.where().field = "components";
        if (!comps.is_array())
            return ctx.Fail("expected a list of components");
        for (size_t i = 0; i < comps.size(); ++i) {
            const Json& cj = comps[i];
            ctx.where().field = "components[" + std::to_string(i) + "]";
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                return ctx.Fail("a component needs a \"type\"");
            const std::string type = cj["type"].get<std::string>();
            const ComponentInfo* info = ComponentRegistry::Instance().Find(type);
            if (!info)
                return ctx.Fail("unknown type " + QuoteText(type));
            std::unique_ptr<Component> c = info->create();
            // Attached before its fields are read, so the object already owns it when a reader
            // queues work that points into it.
            Component& ref = obj->Attach(std::move(c));
            if (Status s = ApplyComponentFields(ref, *info, cj, ctx, true); !s)
                return Error{s.error()};
        }
    }

    if (j.contains("children")) {
        const Json& kids = j["children"];
        ctx.where().field = "children";
        if (!kids.is_array())
            return ctx.Fail("expected a list of objects");
        const std::string myPath = ctx.where().objectPath;
        for (const Json& k : kids) {
            auto child = BuildObject(k, ctx, myPath);
            if (!child)
                return child;
            SceneBuilder::AddChild(*obj, std::move(child).value());
        }
    }
    ctx.where().objectPath = savedPath;
    ctx.where().field.clear();
    return obj;
}

// Works in two passes: all roots are built, then the queued references are resolved, so an object
// may name one that comes later in the file. If either pass fails, the roots built so far are
// freed and only the error is returned.
Result<std::vector<std::unique_ptr<GameObject>>> LoadSceneFile(World& world,
                                                               std::string_view name) {
    if (!IsSafeSceneName(name))
        return Error{"scene name " + QuoteText(name) + " is not allowed"};
    const std::string rel = "scenes/" + std::string(name) + ".json";
    auto json = world.assets().ReadJson(rel);
    if (!json)
        return Error{json.error()};
    const std::string file = (world.assets().root() / rel).string();
    const Json& j = json.value();
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        return Error{file + ": (file): expected {\"objects\": [...]}"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects")
            return Error{OneLine(file + ": (file): " + it.key() + ": unknown key")};
    LoadContext ctx(world, file);
    ObjectBudget budget;
    std::vector<std::unique_ptr<GameObject>> roots;
    for (const Json& o : j["objects"]) {
        auto built = BuildObject(o, ctx, "");
        if (!built)
            return Error{built.error()};
        roots.push_back(std::move(built).value());
        // Takes the built object's name, which for an unnamed instance is the template's. The
        // stored pointer survives the vector growing, since only the owning pointers move.
        ctx.AddScopeRoot(roots.back()->name, roots.back().get());
    }
    if (Status s = ctx.RunDeferred(); !s)
        return Error{s.error()};
    return roots;
}

}  // namespace tw
