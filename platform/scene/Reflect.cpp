/*
 * Turns JSON field values into typed C++ values in two passes. The Read functions check the JSON
 * and store plain values at once, but queue whatever depends on other objects or assets in the
 * LoadContext. RunDeferred then works through that queue, and must be called after the objects
 * exist and their roots are in scope. The component registry supplies the types and methods that
 * event listeners and error messages name.
 */
#include "platform/scene/Reflect.h"

#include <cassert>
#include <cstdio>

#include "platform/core/World.h"
#include "platform/scene/Assets.h"

namespace tw {

namespace {
// Object paths and asset paths are longer than names; show enough to find them.
constexpr size_t kPathShown = 120;
}  // namespace

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

// byName_ owns the info and byType_ only points at it, so the plain pointer is taken before the
// move and an entry must not leave byName_ while byType_ still has it.
void ComponentRegistry::Add(std::unique_ptr<ComponentInfo> info) {
    assert(!byName_.count(info->name) && "component type registered twice");
    byType_[info->type] = info.get();
    byName_[info->name] = std::move(info);
}

const ComponentInfo* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ComponentInfo* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Gives a view into the registered info, or an empty view for a type that was not registered.
std::string_view ComponentRegistry::NameOf(const Component& c) const {
    const ComponentInfo* info = Find(std::type_index(typeid(c)));
    return info ? std::string_view(info->name) : std::string_view{};
}

// --- LoadContext -------------------------------------------------------------------------

Error LoadContext::Fail(std::string_view what) const {
    // Builds "FILE: OBJECT: FIELD: what", with "(file)" when no object path is set and the field
    // part left out when empty. Nothing is recorded here: the caller has to return the Error.
    std::string msg = file_;
    msg += ": ";
    msg += where_.objectPath.empty() ? std::string("(file)") : where_.objectPath;
    if (!where_.field.empty()) {
        msg += ": ";
        msg += where_.field;
    }
    msg += ": ";
    msg += what;
    // Names and keys come from the file: one line, of a length a reader can take in.
    return Error{OneLine(msg)};
}

void LoadContext::Defer(std::function<Status()> fn) {
    deferred_.push_back(std::move(fn));
}

// Saves the current position with the callback, because where_ will have moved on by the time it
// runs and Fail would name the wrong field. The wrapper captures this, so the context must stay at
// its address until the queue is done.
void LoadContext::DeferHere(std::function<Status(LoadContext&)> fn) {
    Where at = where_;
    deferred_.push_back([this, at, fn = std::move(fn)]() {
        const Where saved = where_;
        where_ = at;
        Status s = fn(*this);
        where_ = saved;
        return s;
    });
}

Status LoadContext::RunDeferred() {
    // Resolutions may queue more (an asset that names another); run until none are left.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        // Moved out before the call: the callback may push to deferred_, and a reallocation would
        // otherwise destroy the function while it is running.
        auto fn = std::move(deferred_[i]);
        if (Status s = fn(); !s) {
            // The first error ends the load, so the callbacks still waiting are dropped.
            deferred_.clear();
            return s;
        }
    }
    deferred_.clear();
    return {};
}

// Splits "/Root/Child/Leaf" into the root name "Root" and the rest "Child/Leaf", which that root's
// Find looks up. When several roots share a name, each is tried in scope order until one has the
// rest. A path without a leading '/' gives nullptr.
GameObject* LoadContext::ResolveObject(std::string_view path) const {
    if (path.empty() || path.front() != '/')
        return nullptr;
    path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto& [name, obj] : scope_)
        if (name == rootName)
            if (GameObject* o = obj->Find(rest))
                return o;
    return nullptr;
}

// --- Codecs --------------------------------------------------------------------------------

static int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

Status FieldCodec<Vec4>::Read(const Json& j, Vec4& v, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        float ch[4] = {1, 1, 1, 1};
        // Each step reads two digits after the '#'. "#ff8000" has size 7, so i takes 0, 2 and 4
        // and gives 1, 128/255 (about 0.5) and 0, while alpha keeps its initial 1. With size 9, i
        // also reaches 6 and fills alpha.
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
            if (hi < 0 || lo < 0)
                return ctx.Fail("bad hex digit in colour " + QuoteText(s));
            ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        v = Vec4(ch[0], ch[1], ch[2], ch[3]);
        return {};
    }
    if (j.is_array() && j.size() == 3) {
        Vec3 rgb;
        if (Status s = ReadVec<3>(j, rgb, ctx); !s)
            return s;
        v = Vec4(rgb, 1);
        return {};
    }
    return ReadVec<4>(j, v, ctx);
}

// The path is looked up later, since the object it names may not be built yet. The callback writes
// through a reference to v, so the field must stay alive and in place until RunDeferred has
// finished.
Status FieldCodec<Ref<GameObject>>::Read(const Json& j, Ref<GameObject>& v, LoadContext& ctx) {
    v.reset();
    if (j.is_null())
        return {};
    if (!j.is_string())
        return ctx.Fail("expected an object path such as \"/Root/Child\" or null");
    std::string path = j.get<std::string>();
    ctx.DeferHere([&v, path](LoadContext& c) -> Status {
        GameObject* o = c.ResolveObject(path);
        if (!o)
            return c.Fail("no object at " + QuoteText(path, kPathShown));
        v = Ref<GameObject>(o);
        return {};
    });
    return {};
}

// The typed assignment is left to assign, which returns false when the object lacks the component.
// For null it is not called, so the field keeps the value it had.
Status ResolveComponentRef(const Json& j, LoadContext& ctx, std::type_index typeIndex,
                           std::function<bool(GameObject&)> assign) {
    if (j.is_null())
        return {};
    if (!j.is_string())
        return ctx.Fail("expected an object path such as \"/Root/Child\" or null");
    std::string path = j.get<std::string>();
    // Needed only for the error text; a type that is not registered can still be resolved through
    // assign.
    const ComponentInfo* info = ComponentRegistry::Instance().Find(typeIndex);
    std::string type = info ? info->name : std::string("component of the field's type");
    ctx.DeferHere([path, type, assign = std::move(assign)](LoadContext& c) -> Status {
        GameObject* o = c.ResolveObject(path);
        if (!o)
            return c.Fail("no object at " + QuoteText(path, kPathShown));
        if (!assign(*o))
            return c.Fail("object " + QuoteText(path, kPathShown) + " has no " + type);
        return {};
    });
    return {};
}

// Type and method names are checked at once, as they depend only on the registry; finding the
// target waits for RunDeferred. Callbacks run in queue order, so listeners are added in the order
// of the list.
Status FieldCodec<Event>::Read(const Json& j, Event& v, LoadContext& ctx) {
    if (!j.is_array())
        return ctx.Fail("expected a list of {target, component, method}");
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& l = j[i];
        // Three required keys and a size of 3 leave no room for a misspelt extra one. The string
        // checks also keep the conversions below from throwing.
        if (!l.is_object() || !l.contains("target") || !l.contains("component") ||
            !l.contains("method") || l.size() != 3 || !l["target"].is_string() ||
            !l["component"].is_string() || !l["method"].is_string())
            return ctx.Fail("listener " + std::to_string(i) +
                            " must be {\"target\": PATH, \"component\": TYPE, \"method\": NAME}");
        const std::string target = l["target"], component = l["component"], method = l["method"];
        const ComponentInfo* info = ComponentRegistry::Instance().Find(component);
        if (!info)
            return ctx.Fail("listener " + std::to_string(i) + ": unknown type " +
                            QuoteText(component));
        auto m = info->methods.find(method);
        if (m == info->methods.end())
            return ctx.Fail("listener " + std::to_string(i) + ": " + component + " has no method " +
                            QuoteText(method));
        auto call = m->second;
        ctx.DeferHere([&v, target, component, method, info, call](LoadContext& c) -> Status {
            GameObject* o = c.ResolveObject(target);
            if (!o)
                return c.Fail("no object at " + QuoteText(target, kPathShown));
            Component* found = nullptr;
            for (auto& comp : o->components()) {
                const Component& candidate = *comp;
                // Compares the exact dynamic type, so a component of a derived class does not
                // match its base's name. The first match is taken.
                if (std::type_index(typeid(candidate)) == info->type) {
                    found = comp.get();
                    break;
                }
            }
            if (!found)
                return c.Fail("object " + QuoteText(target, kPathShown) + " has no " + component);
            v.AddPersistent(Ref<Component>(found), call, target + ":" + component + "." + method);
            return {};
        });
    }
    return {};
}

// Callers handle null before this, as it would be refused here. The path carries no ".json"; the
// loaders append it.
Status ReadAssetPath(const Json& j, LoadContext& ctx, std::string& out) {
    if (!j.is_string())
        return ctx.Fail("expected an asset path such as \"materials/Wood\" or null");
    out = j.get<std::string>();
    if (!IsSafeAssetPath(out))
        return ctx.Fail("asset path " + QuoteText(out, kPathShown) + " is not allowed");
    return {};
}

Status FieldCodec<const Template*>::Read(const Json& j, const Template*& v, LoadContext& ctx) {
    v = nullptr;
    if (j.is_null())
        return {};
    std::string path;
    if (Status s = ReadAssetPath(j, ctx, path); !s)
        return s;
    ctx.DeferHere([&v, path](LoadContext& c) -> Status {
        auto r = c.world().assets().LoadTemplate(path);
        // Fail puts the naming file and field in front of the template's own error, so the message
        // leads from the reference to the broken file.
        if (!r)
            return c.Fail(r.error());
        v = r.value();
        return {};
    });
    return {};
}

}  // namespace tw
