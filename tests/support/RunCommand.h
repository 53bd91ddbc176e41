// Runs a shell command the way a person would type it, for tests of the executables.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tw::test {

struct CommandRun {
    /// Exit status, or -1 when the command did not exit normally.
    int status = -1;
    /// Standard output and standard error together.
    std::string out;
};

/// Runs `command` through the shell, in `workingDir` when it is not empty.
CommandRun RunCommand(const std::string& command, const std::string& workingDir = "");

/// Starts `argv` (argv[0] a path) with standard output and error both going to the file
/// `output`; returns its pid, or -1.
int StartProcess(const std::vector<std::string>& argv, const std::string& output = "/dev/null");
/// Waits until process `pid` catches `signal`, that is, it is past its start-up and will
/// handle the signal itself. False after `timeout` or once the process is gone.
bool WaitForSignalHandler(int pid, int signal, std::chrono::milliseconds timeout);
/// Waits up to `timeout` for process `pid` to end and returns its wait status; kills it
/// and returns -1 when it does not end in time.
int WaitOrKill(int pid, std::chrono::milliseconds timeout);

/// The seed of a test's random kill moments: TW_KILL_SEED when set (a failure is added when
/// it is not a whole number), `fallback` otherwise.
unsigned KillSeed(unsigned fallback);

}  // namespace tw::test
