// Running the qbcall command from a test: its exit status and what it printed.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/scratch.hpp"

namespace qbcall::test {

struct CommandOutput {
    int status;
    std::string text;  // stdout and stderr together
};

// Runs a shell command line; its status and what it printed.
inline CommandOutput shell(const std::string& command) {
    CommandOutput out{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.text.append(buf.data(), n);
    const int raw = pclose(pipe);
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// `qbcall ARGS` with standard input from /dev/null, or after `feed |`.
inline CommandOutput qbcall(const std::string& args, const std::string& feed = "") {
    const std::string cli = QBCALL_CLI_PATH;
    if (feed.empty()) return shell(cli + " " + args + " 2>&1 </dev/null");
    return shell(feed + " | " + cli + " " + args + " 2>&1");
}

// Writes a file for a test (a program, say) in a folder of the temporary
// directory named after the test file; gives its path.
inline std::string test_file(const std::string& folder, const std::string& name, const std::string& text) {
    const auto dir = scratch_root() / folder;
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

}  // namespace qbcall::test
