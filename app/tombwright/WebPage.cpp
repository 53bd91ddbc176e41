#include "app/tombwright/WebPage.h"

#include <emscripten.h>

#include <utility>

namespace {

std::function<std::string()> gReport;
std::function<uint64_t()> gCommit;
uint64_t gWritten = 0;
std::string gReportText;  // what tombwright_report last returned, alive until its next call

uint64_t Commit() {
    return gCommit ? gCommit() : gWritten;
}

// The page's script (app/tombwright/web/page.js) defines these hooks on Module.
EM_JS(void, PageFrame, (double frames), { Module.tombwrightFrame(frames); });
EM_JS(void, PageSaved, (), { Module.tombwrightSaved(); });
EM_JS(void, PageStopped, (int status), { Module.tombwrightStopped(status); });

}  // namespace

namespace tw::app::WebPage {

void Start(std::function<std::string()> report, std::function<uint64_t()> commit) {
    gReport = std::move(report);
    gCommit = std::move(commit);
    gWritten = Commit();
}

void BetweenFrames(int64_t frames) {
    if (const uint64_t written = Commit(); written != gWritten) {
        gWritten = written;
        PageSaved();
    }
    PageFrame(static_cast<double>(frames));
}

void Stopped(int status) {
    gWritten = Commit();
    PageSaved();
    PageStopped(status);
}

}  // namespace tw::app::WebPage

/// The run's report as JSON text, the same as `--report FILE` writes; "{}" before the game
/// runs. The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tombwright_report() {
    gReportText = gReport ? gReport() : "{}";
    return gReportText.c_str();
}

/// Writes every pending save into the data folder; returns 1 when that wrote anything new,
/// so the page knows to keep the folder.
extern "C" EMSCRIPTEN_KEEPALIVE int tombwright_commit() {
    const uint64_t written = Commit();
    const bool changed = written != gWritten;
    gWritten = written;
    return changed ? 1 : 0;
}
