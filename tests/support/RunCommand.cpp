#include "support/RunCommand.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace tw::test {

CommandRun RunCommand(const std::string& command, const std::string& workingDir) {
    std::string cmd = workingDir.empty() ? command : "cd '" + workingDir + "' && " + command;
    cmd += " 2>&1";
    CommandRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace tw::test
