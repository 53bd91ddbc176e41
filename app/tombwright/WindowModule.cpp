// The window lives in a module of its own (tombwright-window.so beside the executable), so a
// headless run, a test or a tool never loads SDL, OpenGL or the audio libraries. The module
// is opened only from the executable's own folder, never from a path the environment or the
// current folder could choose.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/tombwright/Windowed.h"

namespace tw::app {

namespace {

std::filesystem::path ExecutableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

}  // namespace

int RunWindowed(const WindowedOptions& options) {
    const std::filesystem::path module = ExecutableFolder() / "tombwright-window.so";
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        std::fprintf(stderr,
                     "tombwright: the window module could not be loaded (%s); "
                     "run with --headless --frames N\n",
                     why ? why : module.c_str());
        return 2;
    }
    using Entry = int (*)(const WindowedOptions&);
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "tombwright_run_windowed"));
    if (!entry) {
        std::fprintf(stderr, "tombwright: %s is not this build's window module\n", module.c_str());
        return 2;
    }
    // The module stays loaded until exit: its code may still run in static destructors.
    return entry(options);
}

}  // namespace tw::app
