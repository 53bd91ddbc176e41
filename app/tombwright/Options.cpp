/*
 * Turns the command line into an Options value, or into one error text that stops at the first
 * thing wrong. The argument loop checks each value by itself and stores it. The checks after the
 * loop look at folders and at options that need or exclude each other, so the order of arguments
 * doesn't matter there. The picture choice is carried to the World in a separate step, which both
 * the headless and the windowed run take before the first scene loads.
 */
#include "app/tombwright/Options.h"

#include <charconv>
#include <cstring>
#include <filesystem>

#include "platform/core/MessageText.h"
#include "platform/gfx/RenderSettings.h"
#include "platform/scene/SceneLoader.h"

namespace tw::app {

// Printed to stdout for --help and to stderr after a parse error. The defaults quoted here
// (1080x1920, seed 1) repeat the initialisers in Options, so change both together.
const char* Usage() {
    return "usage: tombwright [options]\n"
           "  --headless            run without a window (frames of exactly 1/60 s)\n"
           "  --frames N            run N frames, then exit (needed with --headless, unless\n"
           "                        --autoplay)\n"
           "  --autoplay            the bot plays with the pointer until every unlockable is\n"
           "                        open (exit 0), or gives up naming its goal (exit 1)\n"
           "  --data-dir DIR        save files here instead of the per-user folder\n"
           "  --scene NAME          start in scene NAME instead of the boot scene\n"
           "  --input FILE          feed the pointer from a script of timed events\n"
           "  --screen WxH          screen size in pixels, for every kind of run (default "
           "1080x1920)\n"
           "  --screenshot FILE     render frame N (--frames) to a PNG and exit\n"
           "  --report FILE         at exit, write the run's report (worker, ledger, open\n"
           "                        unlockables, guide on screen, frame times, saves) as JSON\n"
           "  --assets DIR          level data folder (default: the game's assets)\n"
           "  --config FILE         settings file with the platform kits' keys\n"
           "  --seed N              seed of the game's random numbers (default 1)\n"
           "  --shadows on|off      draw shadows or not in this run, whatever Settings says\n"
           "  --help                show this text\n"
           "Play: press and drag with the mouse or a finger to walk.\n";
}

namespace {
// Paths are longer than words; show enough of one to recognise it.
constexpr size_t kPathShown = 120;

// The whole text must be the number: "12x", "", " 12" and "+12" fail, and so does a value too
// large for T. On failure `out` may still have been written, as "12x" leaves 12 in it.
template <typename T>
bool ParseNumber(const char* s, T& out) {
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end;
}
}  // namespace

void ApplyPictureOptions(const Options& o, World& world) {
    // Unset is a third state beside on and off, and leaves the world's settings untouched.
    if (!o.shadows)
        return;
    RenderSettings& picture = world.System<RenderSettings>();
    picture.shadows = *o.shadows;
    picture.shadowsFromCommandLine = true;
}

Result<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances the loop's own `i`, so the value is not read again as an option. The next
        // argument is taken as it stands, even if it begins with dashes.
        auto value = [&](const char* what) -> Result<std::string> {
            if (i + 1 >= argc)
                return Error{arg + " needs " + what};  // arg is one of the known names here
            return std::string(argv[++i]);
        };
        // Parsing goes on after this, so a wrong argument elsewhere still gives an error instead
        // of the help text.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--frames") {
            auto v = value("a number of frames");
            if (!v)
                return Error{v.error()};
            int64_t n = 0;
            // Zero passes, negative counts don't.
            if (!ParseNumber(v->c_str(), n) || n < 0)
                return Error{"--frames: " + QuoteText(*v) + " is not a number of frames"};
            o.frames = n;
        } else if (arg == "--data-dir" || arg == "--assets" || arg == "--config" ||
                   arg == "--input" || arg == "--screenshot" || arg == "--report") {
            auto v = value("a path");
            if (!v)
                return Error{v.error()};
            // An empty path stands for "not given" in the checks below and in main, so an explicit
            // one has to be refused here.
            if (v->empty())
                return Error{arg + ": the path is empty"};
            if (arg == "--data-dir")
                o.dataDir = *v;
            if (arg == "--assets")
                o.assetDir = *v;
            if (arg == "--config")
                o.configFile = *v;
            if (arg == "--input")
                o.inputScript = *v;
            if (arg == "--screenshot")
                o.screenshot = *v;
            if (arg == "--report")
                o.report = *v;
        } else if (arg == "--scene") {
            auto v = value("a scene name");
            if (!v)
                return Error{v.error()};
            if (!IsSafeSceneName(*v))
                return Error{"--scene: " + QuoteText(*v) + " is not a scene name"};
            o.scene = *v;
        } else if (arg == "--screen") {
            auto v = value("a size WxH");
            if (!v)
                return Error{v.error()};
            const size_t x = v->find('x');
            int w = 0, h = 0;
            // "1080x1920" splits at index 4 into "1080" and "1920". "1080x" leaves an empty height
            // and "800x600x2" leaves "600x2", and both fail. Each side may be 16 to 16384, ends
            // included.
            if (x == std::string::npos || !ParseNumber(v->substr(0, x).c_str(), w) ||
                !ParseNumber(v->substr(x + 1).c_str(), h) || w < 16 || h < 16 || w > 16384 ||
                h > 16384)
                return Error{"--screen: " + QuoteText(*v) + " is not a size such as 1080x1920"};
            o.screenWidth = w;
            o.screenHeight = h;
            // Tells an explicit 1080x1920 from the default, since a window that doesn't fit the
            // display is only reported when the size was asked for.
            o.screenGiven = true;
        } else if (arg == "--seed") {
            auto v = value("a number");
            if (!v)
                return Error{v.error()};
            // The seed is unsigned, so "-1" is refused.
            if (!ParseNumber(v->c_str(), o.seed))
                return Error{"--seed: " + QuoteText(*v) + " is not a number"};
        } else if (arg == "--shadows") {
            auto v = value("on or off");
            if (!v)
                return Error{v.error()};
            if (*v != "on" && *v != "off")
                return Error{"--shadows: " + QuoteText(*v) + " is not on or off"};
            o.shadows = *v == "on";
        } else {
            return Error{"unknown argument " + QuoteText(arg)};
        }
    }
    // Folders are checked here, so a wrong one is a wrong argument and not a stream of
    // failed reads and writes once the game runs.
    std::error_code ec;
    // With the error code passed in, a failed lookup returns false instead of throwing, and the
    // folder is refused.
    if (!o.assetDir.empty() && !std::filesystem::is_directory(o.assetDir, ec))
        return Error{"--assets: " + QuoteText(o.assetDir.string(), kPathShown) +
                     " is not a folder"};
    // A data folder that doesn't exist yet is accepted; only an existing non-folder is an error.
    if (!o.dataDir.empty() && std::filesystem::exists(o.dataDir, ec) &&
        !std::filesystem::is_directory(o.dataDir, ec))
        return Error{"--data-dir: " + QuoteText(o.dataDir.string(), kPathShown) +
                     " is not a folder"};
    if (!o.screenshot.empty() && std::filesystem::is_directory(o.screenshot, ec))
        return Error{"--screenshot: " + QuoteText(o.screenshot.string(), kPathShown) +
                     " is a folder, not a file name"};
    // A new name or an existing regular file passes; a folder or a device doesn't.
    if (!o.report.empty() && std::filesystem::exists(o.report, ec) &&
        !std::filesystem::is_regular_file(o.report, ec))
        return Error{"--report: " + QuoteText(o.report.string(), kPathShown) +
                     " is not a regular file"};
    if (o.autoplay && !o.inputScript.empty())
        return Error{"--autoplay and --input both drive the pointer; give one of them"};
    // Without a frame count only the bot can end a headless run by itself, as its loop otherwise
    // counts up to INT64_MAX.
    if (o.headless && !o.frames && !o.autoplay)
        return Error{"--headless needs --frames N"};
    if (o.headless && !o.screenshot.empty())
        return Error{"--screenshot needs a window; drop --headless"};
    // The frame count also picks the frame to save. Without it the last frame stays -1, which a
    // count starting at 1 never meets.
    if (!o.screenshot.empty() && !o.frames)
        return Error{"--screenshot needs --frames N"};
    return o;
}

}  // namespace tw::app
