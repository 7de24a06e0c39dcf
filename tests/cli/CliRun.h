#pragma once
// Runs the lumivra-cli program for the CLI tests.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct TCliRun {
    int Code;         // exit code, -1 when the program did not exit normally
    std::string Out;  // stdout, and stderr too unless withStderr is false
};

inline TCliRun Cli(const std::string& args, bool withStderr = true) {
    const std::string cmd = std::string(LUMIVRA_CLI) + " " + args + (withStderr ? " 2>&1" : "");
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
