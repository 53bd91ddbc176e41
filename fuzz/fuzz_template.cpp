// The template loader, fed an arbitrary template file that a scene instances.
#include "fuzz/FuzzAssets.h"
#include "platform/core/World.h"
#include "platform/scene/SceneLoader.h"

// Stores the input as the template fuzz/Fuzz.json, then loads a fixed scene that instances it into
// a world built anew for each input; loading may fail, but only with a message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tw;
    const auto& assets = fuzz::ScratchAssets();
    // The scene is the same for every input, so the static initialiser writes it once per process.
    static const bool sceneWritten = [&] {
        const std::string scene =
            R"({"objects": [{"template": "fuzz/Fuzz", "name": "Copy", "position": [1, 2, 3]}]})";
        fuzz::WriteFile(assets / "scenes" / "UsesTemplate.json",
                        reinterpret_cast<const uint8_t*>(scene.data()), scene.size());
        return true;
    }();
    (void)sceneWritten;
    // Replaces the previous input's template, so it has to come before the load.
    fuzz::WriteFile(assets / "fuzz" / "Fuzz.json", data, size);
    WorldSettings settings;
    settings.assetRoot = assets;
    settings.dataRoot = fuzz::ScratchDir() / "data";
    World world(settings);
    auto roots = LoadSceneFile(world, "UsesTemplate");
    if (!roots && roots.error().empty())
        fuzz::Fail("a rejected template without a message");
    return 0;
}
