// Preloaded into the app by a journey (LD_PRELOAD) so that a copy lasts long
// enough to be watched and cancelled: every copy_file_range call first waits
// CORVANE_SLOW_COPY_MS milliseconds (default 200). Never part of the app.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern "C" ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length,
                                   unsigned int flags)
{
    using Real = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "copy_file_range"));
    static const int delay = [] {
        const char* value = std::getenv("CORVANE_SLOW_COPY_MS");
        return value != nullptr ? std::atoi(value) : 200;
    }();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return real(in, inOffset, out, outOffset, length, flags);
}
