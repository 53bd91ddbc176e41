/*
 * Runs programs for tests, either to completion through the shell with their output collected, or
 * in the background by pid. For a background run, StartProcess gives the pid, WaitForSignalHandler
 * polls until a signal can be sent, and WaitOrKill collects the end of the process. Both waits
 * measure their timeout on the steady clock, so changes to the system time don't affect them.
 */
#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <thread>

extern char** environ;

namespace tw::test {

CommandRun RunCommand(const std::string& command, const std::string& workingDir) {
    std::string cmd = workingDir.empty() ? command : "cd '" + workingDir + "' && " + command;
    cmd += " 2>&1";
    CommandRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    // Zero bytes means end of output. Draining the pipe before pclose keeps a talkative command
    // from blocking on a full pipe.
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

int StartProcess(const std::vector<std::string>& argv, const std::string& output) {
    // A writable copy, since posix_spawn takes char* pointers; it must outlive the call because
    // raw points into it.
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Must follow the open: descriptor 2 then shares the file and offset of 1, so neither stream
    // overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

bool WaitForSignalHandler(int pid, int signal, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        if (!status)
            return false;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0) {
                // A hexadecimal mask with signal n at bit n - 1: SIGTERM, 15, tests 0x4000.
                const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                if (caught & (1ull << (signal - 1)))
                    return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int WaitOrKill(int pid, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        // WNOHANG gives 0 while the child still runs, which leads to the sleep below.
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return status;
        if (ended < 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    // Reaps the killed child so no zombie remains.
    waitpid(pid, &status, 0);
    return -1;
}

unsigned KillSeed(unsigned fallback) {
    const char* env = std::getenv("TW_KILL_SEED");
    if (!env || !*env)
        return fallback;
    const std::string_view text = env;
    unsigned seed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    // The end check rejects trailing text: "12x" parses as 12 but stops at the x.
    if (ec != std::errc() || end != text.data() + text.size()) {
        ADD_FAILURE() << "TW_KILL_SEED must be a whole number, got '" << text << "'";
        return fallback;
    }
    return seed;
}

}  // namespace tw::test
