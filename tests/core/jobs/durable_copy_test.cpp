// A copy that reported done survives a power cut right after: the copy runs
// in corvane-bench onto a loop-mounted ext4, which is then shut down without
// flushing its log (as a power cut would), unmounted and mounted again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>

#include "core/support/handles.h"
#include "support/run_program.h"
#include "support/temp_tree.h"

#ifndef EXT4_IOC_SHUTDOWN
#define EXT4_IOC_SHUTDOWN _IOR('X', 125, std::uint32_t)
#endif
#ifndef EXT4_GOING_FLAGS_NOLOGFLUSH
#define EXT4_GOING_FLAGS_NOLOGFLUSH 0x2
#endif

namespace corvane {

namespace {

namespace fs = std::filesystem;

// Runs the program with `extraEnv` added to the environment; its exit code,
// or -1 when it did not start or did not exit.
int run(std::vector<std::string> argv, std::vector<std::string> extraEnv = {})
{
    const int status = test::runProgram(std::move(argv), test::environmentWith(std::move(extraEnv)));
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An ext4 file system in an image file, mounted through a loop device while
// the object lives (or as long as mounted() says).
class LoopDisk {
public:
    LoopDisk(const Path& image, const Path& mountPoint) : m_image(image), m_mountPoint(mountPoint)
    {
        { std::ofstream(image).flush(); }
        fs::resize_file(image, std::uintmax_t(96) << 20);
        if (run({"mkfs.ext4", "-q", "-F", image.native()}) == 0)
            mount();
    }
    ~LoopDisk() { unmount(); }

    bool mount()
    {
        m_mounted = run({"mount", "-o", "loop", m_image.native(), m_mountPoint.native()}) == 0;
        return m_mounted;
    }
    void unmount()
    {
        if (m_mounted)
            ::umount2(m_mountPoint.c_str(), 0);
        m_mounted = false;
    }
    bool mounted() const { return m_mounted; }

private:
    Path m_image;
    Path m_mountPoint;
    bool m_mounted = false;
};

std::map<std::string, std::string> manifestOf(const Path& folder)
{
    std::map<std::string, std::string> manifest;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        manifest[entry.path().lexically_relative(folder).native()]
            = entry.is_directory() ? "/" : test::readFile(entry.path());
    return manifest;
}

TEST(DurableCopyTest, ACopyReportedDoneSurvivesAPowerCutRightAfter)
{
    test::TempTree tree;
    LoopDisk disk(tree.root() / "disk.img", tree.folder("mnt"));
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a loop device here";
    // Many small files (each a flush of its own if copied one by one) and
    // one larger than a chunk.
    for (int i = 0; i < 400; ++i)
        tree.file("src/tree/d" + std::to_string(i % 8) + "/f" + std::to_string(i), std::string(100 + i, char('a' + i % 26)));
    tree.fileOfSize("src/big.bin", std::int64_t(20) << 20);
    const Path copies = tree.folder("mnt/copies");
    // Only what the copy wrote is at stake, not the test's own folder.
    ::sync();

    const int status = run({CORVANE_BENCH_PROGRAM, "copy", (tree / "src/tree").native(), (tree / "src/big.bin").native(),
                            copies.native()},
                           {"XDG_STATE_HOME=" + (tree / "state").native(), "XDG_DATA_HOME=" + (tree / "data").native()});
    ASSERT_EQ(status, 0);
    {
        FileDescriptor fd(::open((tree / "mnt").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::uint32_t flags = EXT4_GOING_FLAGS_NOLOGFLUSH;
        if (!fd.valid() || ::ioctl(fd.get(), EXT4_IOC_SHUTDOWN, &flags) != 0)
            GTEST_SKIP() << "this file system cannot be shut down";
    }
    disk.unmount();
    ASSERT_TRUE(disk.mount());

    std::map<std::string, std::string> expected = manifestOf(tree / "src");
    EXPECT_EQ(manifestOf(copies), expected);
}

}  // namespace

}  // namespace corvane
