// The scene loader, fed an arbitrary scene file: it either builds the objects or names what
// is wrong, and never crashes, hangs or grows without bound.
#include "fuzz/FuzzAssets.h"
#include "platform/core/World.h"
#include "platform/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tw;
    const auto& assets = fuzz::ScratchAssets();
    fuzz::WriteFile(assets / "scenes" / "Fuzz.json", data, size);
    WorldSettings settings;
    settings.assetRoot = assets;
    settings.dataRoot = fuzz::ScratchDir() / "data";
    World world(settings);
    auto roots = LoadSceneFile(world, "Fuzz");
    if (!roots && roots.error().empty())
        fuzz::Fail("a rejected scene without a message");
    return 0;
}
