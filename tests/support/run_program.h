#pragma once

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace corvane::test {

// This process's environment with `settings` ("NAME=value") in place of
// what it held under those names.
inline std::vector<std::string> environmentWith(std::vector<std::string> settings)
{
    const std::size_t given = settings.size();
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (std::size_t i = 0; i < given && !replaced; ++i)
            replaced = settings[i].starts_with(name);
        if (!replaced)
            settings.emplace_back(entry);
    }
    return settings;
}

// Runs argv[0] (looked for on PATH when it names no folder) with exactly
// `environment` and waits for it: its wait status, or -1 when it did not
// start.
inline int runProgram(std::vector<std::string> argv, std::vector<std::string> environment)
{
    std::vector<char*> argp, envp;
    for (std::string& a : argv)
        argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argp[0], nullptr, nullptr, argp.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace corvane::test
