#include <gtest/gtest.h>

#include "app/models/actions/pane_actions.h"
#include "app/models/gio/gvfs_paths.h"

namespace corvane {
namespace {

const Path root = "/run/user/1000/gvfs";

struct LocateCase {
    const char* name;
    Path path;
    const char* rootUri;       // "" when the path is not a known server location
    const char* relativePath;
    const char* display;
};

class GvfsPathsLocate : public ::testing::TestWithParam<LocateCase> {};

TEST_P(GvfsPathsLocate, ReadsTheServerOffTheMountFolder)
{
    const LocateCase& c = GetParam();
    const auto location = GvfsPaths::locate(c.path, root);
    if (std::string(c.rootUri).empty()) {
        EXPECT_FALSE(location.has_value());
        EXPECT_EQ(GvfsPaths::displayLocation(c.path, root), QString::fromStdString(c.path.string()));
        return;
    }
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->rootUri, QString::fromUtf8(c.rootUri));
    EXPECT_EQ(location->relativePath, c.relativePath);
    EXPECT_EQ(location->displayUri(), QString::fromUtf8(c.display));
    EXPECT_EQ(GvfsPaths::displayLocation(c.path, root), QString::fromUtf8(c.display));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GvfsPathsLocate,
    ::testing::Values(
        LocateCase{"SftpWithPortAndUser", root / "sftp:host=example.org,port=2222,user=ann" / "home/ann",
                   "sftp://ann@example.org:2222/", "home/ann", "sftp://ann@example.org:2222/home/ann"},
        LocateCase{"SftpRootItself", root / "sftp:host=10.0.0.2", "sftp://10.0.0.2/", "", "sftp://10.0.0.2/"},
        LocateCase{"NonAsciiFolderShownAsText", root / "sftp:host=h,user=u" / "写真/2024",
                   "sftp://u@h/", "写真/2024", "sftp://u@h/写真/2024"},
        LocateCase{"EscapedValueDecoded", root / "ftp:host=h,user=a%40b" / "pub", "ftp://a%40b@h/", "pub",
                   "ftp://a@b@h/pub"},
        LocateCase{"DavsWithPrefix", root / "dav:host=cloud,prefix=%2Fremote.php%2Fwebdav,ssl=true,user=me" / "Docs",
                   "davs://me@cloud/remote.php/webdav/", "Docs", "davs://me@cloud/remote.php/webdav/Docs"},
        LocateCase{"PlainDav", root / "dav:host=nas,port=8080,ssl=false", "dav://nas:8080/", "", "dav://nas:8080/"},
        LocateCase{"SmbShareWithDomain", root / "smb-share:domain=WORK,server=files,share=team,user=bo" / "a b",
                   "smb://WORK;bo@files/team/", "a b", "smb://WORK;bo@files/team/a b"},
        LocateCase{"Ipv6Host", root / "sftp:host=%3A%3A1,port=22" / "x", "sftp://[::1]:22/", "x", "sftp://[::1]:22/x"},
        LocateCase{"UnknownKindStaysAPath", root / "mtp:host=phone" / "DCIM", "", "", ""},
        LocateCase{"OutsideTheFuseRoot", Path("/home/ann/sftp:host=h"), "", "", ""},
        LocateCase{"TheFuseRootItself", root, "", "", ""},
        LocateCase{"NotAMountFolder", root / "plainfolder" / "x", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GvfsPaths, EncodedUriEscapesTheFolderBytes)
{
    const auto location = GvfsPaths::locate(root / "sftp:host=h,user=u" / "a b/日本", root);
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(location->encodedUri(), QByteArray("sftp://u@h/a%20b/%E6%97%A5%E6%9C%AC"));
}

TEST(GvfsPaths, ServerUrisAreTheSchemesConnectAccepts)
{
    const std::pair<const char*, bool> cases[] = {
        {"sftp://host/dir", true}, {"SMB://server/share", true}, {"dav://h", true},   {"davs://h/x", true},
        {"ftp://h", true},         {" sftp://h ", true},        {"sftp://", false},  {"http://h", false},
        {"/home/ann", false},      {"file:///tmp", false},       {"sftp:/h", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(GvfsPaths::isServerUri(QString::fromUtf8(text)), expected);
    }
}

TEST(GvfsPaths, APasswordIsNeverShown)
{
    const std::pair<const char*, const char*> cases[] = {
        {"smb://ann:secret@nas/share", "smb://ann@nas/share"},
        {"smb://WORK;ann:p%40ss:word@nas/", "smb://WORK;ann@nas/"},
        {"ftp://:only@h", "ftp://@h"},
        {"sftp://ann@h:22/a:b@c", "sftp://ann@h:22/a:b@c"},  // in the path, not the user part
        {"sftp://h/x", "sftp://h/x"},
        {"/home/ann:x@y", "/home/ann:x@y"},
    };
    for (const auto& [uri, shown] : cases) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(GvfsPaths::withoutPassword(QString::fromUtf8(uri)), QString::fromUtf8(shown));
    }
}

// The host and the user reach ssh's command line: nothing there may read as
// an option or break the line, whatever Qt's URL parser would accept.
TEST(GvfsPaths, OnlyAServerNamedSafelyIsConnectedTo)
{
    const std::pair<const char*, bool> cases[] = {
        {"sftp://example.org/home", true},
        {"sftp://ann@example.org:2222/", true},
        {"sftp://a_b-c.example.org./", true},
        {"smb://WORK;ann:secret@nas/share", true},
        {"sftp://10.0.0.2/", true},
        {"sftp://[::1]:22/x", true},
        {"sftp://[fe80::1%25eth0]/", true},
        {"davs://bücher.example/", true},
        {"smb://nas/My Documents", true},
        {"sftp://-oProxyCommand=touch%20x/", false},
        {"sftp://%2DoProxyCommand=x/", false},
        {"sftp://host.-bad/", false},
        {"sftp://-oProxyCommand=x@host/", false},
        {"sftp://%2Dl@host/", false},
        {"sftp://ho st/", false},
        {"sftp://host%0A-oX/", false},
        {"sftp://ann%0A@host/", false},
        {"sftp://host\t/", false},
        {"sftp://host/\x01", false},
        {"sftp://host:22x/", false},
        {"sftp://host:70000/", false},
        {"sftp://999.1.1.1/", false},
        {"sftp://::1/", false},
        {"sftp://[::1/", false},
        {"sftp://[not-v6]/", false},
        {"sftp://a;b/", false},
        {"sftp:///path", false},
        {"sftp://", false},
    };
    for (const auto& [uri, safe] : cases) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(GvfsPaths::hasSafeServer(QString::fromUtf8(uri)), safe);
    }
}

// Trashing asks to delete instead as soon as one item is on a server.
TEST(GvfsPaths, ItemsOnAServerAreDeletedInsteadOfTrashed)
{
    const Path server = GvfsPaths::fuseRoot() / "sftp:host=h" / "f.txt";
    const Path local = "/home/ann/f.txt";
    auto items = [](std::initializer_list<Path> urls) {
        FileItemList list;
        for (const Path& url : urls)
            list.push_back(FileItem{url, lastComponent(url)});
        return list;
    };
    EXPECT_FALSE(PaneActions::deletesInsteadOfTrash(items({local})));
    EXPECT_TRUE(PaneActions::deletesInsteadOfTrash(items({server})));
    EXPECT_TRUE(PaneActions::deletesInsteadOfTrash(items({local, server})));
    // A folder named like a mount outside GVfs's root is an ordinary folder.
    EXPECT_FALSE(PaneActions::deletesInsteadOfTrash(items({Path("/tmp/sftp:host=h/f.txt")})));
}

}  // namespace
}  // namespace corvane
