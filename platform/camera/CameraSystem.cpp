/*
 * Keeps the lists of virtual cameras and brains, which the components join and leave as they are
 * enabled and disabled. Once a frame LateUpdate moves the following cameras, picks one best camera
 * and hands that same choice to the brains. Liveness is tested again on each walk, so a listed
 * entry that is gone or inactive is passed over.
 */
#include "platform/camera/CameraSystem.h"

#include <algorithm>

namespace tw {

namespace {
template <typename T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
    for (auto& r : list)
        if (r.get() == &item)
            return;
    list.emplace_back(&item);
}
template <typename T>
void RemoveItem(std::vector<Ref<T>>& list, T& item) {
    // Entries whose object no longer exists are dropped along with the item.
    std::erase_if(list, [&](const Ref<T>& r) { return !r || r.get() == &item; });
}
}  // namespace

VirtualCamera* CameraSystem::Best() const {
    VirtualCamera* best = nullptr;
    for (auto& r : cameras_) {
        VirtualCamera* c = r.get();
        if (!c || !c->isActiveAndEnabled())
            continue;
        // With priorities 10, 10 and 5 and ranks 3, 7 and 9, the second camera wins: rank only
        // decides between equal priorities.
        if (!best || c->Priority() > best->Priority() ||
            (c->Priority() == best->Priority() && c->activationOrder() > best->activationOrder()))
            best = c;
    }
    return best;
}

std::vector<VirtualCamera*> CameraSystem::LiveCameras() const {
    std::vector<VirtualCamera*> out;
    for (auto& r : cameras_)
        if (VirtualCamera* c = r.get(); c && c->isActiveAndEnabled())
            out.push_back(c);
    return out;
}

void CameraSystem::Add(VirtualCamera& camera) {
    AddOnce(cameras_, camera);
}

void CameraSystem::Remove(VirtualCamera& camera) {
    RemoveItem(cameras_, camera);
}

void CameraSystem::Add(CameraBrain& brain) {
    AddOnce(brains_, brain);
}

void CameraSystem::Remove(CameraBrain& brain) {
    RemoveItem(brains_, brain);
}

void CameraSystem::LateUpdate(float dt) {
    for (auto& r : cameras_)
        if (VirtualCamera* c = r.get(); c && c->isActiveAndEnabled())
            c->UpdateFollow();
    // Chosen after the follow pass, so brains read positions already moved this frame.
    VirtualCamera* best = Best();
    for (auto& r : brains_)
        if (CameraBrain* b = r.get(); b && b->isActiveAndEnabled())
            b->UpdateView(best, dt);
}

}  // namespace tw
