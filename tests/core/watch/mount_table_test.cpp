#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/watch/directory_watcher.h"
#include "core/watch/mount_table.h"
#include "support/blocking_mount.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

// A mount table as a desktop machine has it: a root disk, a home on another
// disk, the desktop's remote folders, an sshfs mount, network shares, a
// FUSE-driven local disk and a mount point with a space in its name.
constexpr std::string_view kMountInfo =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "30 22 8:3 / /home rw,relatime shared:2 - ext4 /dev/sda3 rw\n"
    "41 30 0:44 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:30 - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000\n"
    "42 30 0:45 / /home/ann/server rw,nosuid,nodev,relatime shared:31 - fuse.sshfs ann@host: rw,user_id=1000\n"
    "43 22 0:46 / /mnt/nfs rw,relatime shared:32 - nfs4 host:/export rw,vers=4.2\n"
    "44 22 0:47 / /mnt/share rw,relatime shared:33 - cifs //host/share rw\n"
    "45 22 0:48 / /mnt/smb3 rw,relatime - smb3 //host/other rw\n"
    "46 22 8:17 / /media/usb rw,relatime shared:34 - fuseblk /dev/sdb1 rw,user_id=0\n"
    "47 22 0:49 / /mnt/old\\040files rw,relatime shared:35 - fuse.rclone remote: rw\n"
    "48 42 8:4 / /home/ann/server/cache rw,relatime shared:36 - ext4 /dev/sda4 rw\n"
    "49 22 0:50 / /mnt/nfs rw,relatime shared:37 - tmpfs tmpfs rw\n";

}  // namespace

TEST(MountTableTest, FindsTheMountHoldingEachPath)
{
    struct Case {
        const char* path;
        const char* type;
        bool remote;
    };
    const Case cases[] = {
        {"/", "ext4", false},
        {"/etc/passwd", "ext4", false},
        {"/home", "ext4", false},
        {"/home/ann/Documents", "ext4", false},
        {"/run/user/1000/gvfs/sftp:host=example/home", "fuse.gvfsd-fuse", true},
        {"/run/user/1000/gvfs", "fuse.gvfsd-fuse", true},
        {"/run/user/1000/gvfsx", "ext4", false},  // a sibling with a longer name is not below the mount
        {"/home/ann/server/", "fuse.sshfs", true},
        {"/home/ann/server/photos/../notes", "fuse.sshfs", true},
        {"/home/ann/server/../Documents", "ext4", false},
        {"/home/ann/server/cache/x", "ext4", false},  // a local disk mounted inside a remote one
        {"/mnt/nfs/data", "tmpfs", false},             // the later of two mounts on one point is the visible one
        {"/mnt/share/report.pdf", "cifs", true},
        {"/mnt/smb3", "smb3", true},
        {"/media/usb/photo.jpg", "fuseblk", false},
        {"/mnt/old files/a", "fuse.rclone", true},
        {"/mnt/old", "ext4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> type = MountTable::typeAt(kMountInfo, c.path);
        ASSERT_TRUE(type.has_value());
        EXPECT_EQ(*type, c.type);
        EXPECT_EQ(MountTable::isRemoteType(*type), c.remote);
    }
    EXPECT_FALSE(MountTable::typeAt("", "/home").has_value());
    EXPECT_FALSE(MountTable::typeAt("garbage line\n", "/home").has_value());
}

TEST(MountTableTest, RemoteTypes)
{
    for (const char* type : {"fuse", "fuse.sshfs", "fuse.gvfsd-fuse", "nfs", "nfs4", "cifs", "smb3", "smbfs"})
        EXPECT_TRUE(MountTable::isRemoteType(type)) << type;
    for (const char* type : {"ext4", "btrfs", "xfs", "tmpfs", "fuseblk", "overlay", "vfat", "proc", "nfsd"})
        EXPECT_FALSE(MountTable::isRemoteType(type)) << type;
}

// A real FUSE mount, found from this process's own mount table, also when
// reached through a link, and a watcher there is not made even while the
// mount does not answer.
TEST(MountTableTest, RealFuseMountIsRemoteAndNotWatched)
{
    test::BlockingMount mount;
    if (!mount.skipReason().empty())
        GTEST_SKIP() << mount.skipReason();
    test::TempTree tree({"local/"});
    std::filesystem::create_directory_symlink(mount.root() / "sub", tree / "link");
    EXPECT_FALSE(MountTable::isRemote(tree / "local"));
    EXPECT_TRUE(MountTable::isRemote(tree / "link"));

    mount.block();
    EXPECT_TRUE(MountTable::isRemote(mount.root() / "sub"));
    DirectoryWatcher watcher(std::chrono::milliseconds(50));
    watcher.start(mount.root() / "sub", [] {});
    EXPECT_TRUE(watcher.isRemote());
    EXPECT_FALSE(watcher.isWatching());
    mount.unblock();
    EXPECT_FALSE(mount.guardFired()) << "judging the mount waited for its server";
}

}  // namespace corvane
