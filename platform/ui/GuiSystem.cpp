#include "platform/ui/GuiSystem.h"

namespace tw {

namespace {
// Frames never nest and run on one thread, so one pass is open at a time.
GuiSystem* g_current = nullptr;
}  // namespace

GuiSystem::GuiSystem(World& world) : world_(world) {}

GuiSystem::~GuiSystem() {
    if (g_current == this)
        g_current = nullptr;
}

GuiSystem* GuiSystem::Current() {
    return g_current;
}

void GuiSystem::BeginFrame() {
    commands_.clear();
}

void GuiSystem::Draw() {
    frame_ = world_.frameCount();
    g_current = this;
}

void GuiSystem::EndFrame() {
    if (g_current == this)
        g_current = nullptr;
}

}  // namespace tw
