// Runs a shell command the way a person would type it, for tests of the executables.
#pragma once

#include <string>

namespace tw::test {

struct CommandRun {
    /// Exit status, or -1 when the command did not exit normally.
    int status = -1;
    /// Standard output and standard error together.
    std::string out;
};

/// Runs `command` through the shell, in `workingDir` when it is not empty.
CommandRun RunCommand(const std::string& command, const std::string& workingDir = "");

}  // namespace tw::test
