// The game's side of the web page (app/tombwright/web/): what the page's script calls in the
// game and what the game tells the page. Only the web build has it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tw::app::WebPage {

/// The game runs: `report` gives the run's report (the page's tombwright.report()), `commit`
/// writes every pending save into the data folder and returns the writes made so far. The
/// page commits once more when it is hidden or closed. Both must live as long as the page.
void Start(std::function<std::string()> report, std::function<uint64_t()> commit);
/// After each frame but the last: commits the frame's saves and, when that wrote anything,
/// asks the page to keep the data folder in the browser's storage.
void BetweenFrames(int64_t frames);
/// The game has stopped with exit `status`; its saves are written.
void Stopped(int status);

}  // namespace tw::app::WebPage
