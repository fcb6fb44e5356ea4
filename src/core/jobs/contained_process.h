#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/listing/file_item.h"

namespace corvane {

// Runs a helper program that may be slow, greedy or hostile (an external
// thumbnailer, the page renderer) so that it cannot outlive its purpose: it
// gets its own process group, which is killed as a whole when it times out,
// is cancelled, writes too much, or ends (so nothing it started lingers), and
// at quit. Its standard error is dropped; its standard input is /dev/null or
// a given descriptor. Worker threads only: run() blocks until the group is
// gone.
namespace ContainedProcess {

struct Limits {
    std::chrono::milliseconds timeout{10000};  // wall clock, from the start
    std::uint64_t addressSpaceBytes = 0;       // RLIMIT_AS; 0 leaves it as it is
    unsigned cpuSeconds = 0;                   // RLIMIT_CPU; 0 leaves it as it is
    std::size_t maxOutputBytes = 0;            // standard output kept; 0 discards it
};

enum class Ending {
    exited,          // the program ended by itself; see exitCode
    signalled,       // it was killed by a signal it did not get from us (a crash, RLIMIT_CPU)
    timedOut,
    cancelled,       // `cancelled` was set, or stopAll() was called
    outputTooLarge,  // it wrote more than maxOutputBytes
    notStarted,      // the program could not be found or started
};

struct Outcome {
    Ending ending = Ending::notStarted;
    int exitCode = -1;
    std::string output;  // its standard output, when kept

    bool succeeded() const { return ending == Ending::exited && exitCode == 0; }
};

// Runs `arguments` (the first is the program: a path, or a name looked up in
// $PATH) with `input` as its standard input (-1 for /dev/null; the caller
// keeps it open), polling `cancelled` every few tens of milliseconds.
Outcome run(const std::vector<std::string>& arguments, const Limits& limits, const std::atomic<bool>& cancelled,
            int input = -1);

// Kills every group run() has going and makes later calls end at once as
// cancelled: the application is quitting and waits for nothing. Any thread.
void stopAll();

// The executable `program` names: itself when it holds a slash, otherwise
// the first executable file of that name in `searchPath` (a PATH-style
// list); empty when there is none. Touches the disk.
Path findProgram(std::string_view program, std::string_view searchPath);

}  // namespace ContainedProcess

}  // namespace corvane
