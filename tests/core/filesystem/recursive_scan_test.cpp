/*
 * Tests FileSystemService::enumerateRecursively in its two forms: one hands entries to a batch
 * handler in groups, and the other returns all items with a truncated flag. Recorder captures each
 * handler call as a Delivery, holding the batch size and truncated flag, plus every item in order.
 * walk() runs the batch form with defaults so each test states only what differs. The tests cover
 * ordering, the limit, batch sizes, pruned and hidden folders, the shouldContinue callback, links,
 * unreadable folders and trees deeper than the longest path, the last built by DeepChain. In the
 * cases shown, truncation appears on the final delivery.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>

#include "core/filesystem/file_system_service.h"
#include "core/transfers/item_transfer.h"
#include "support/temp_tree.h"
#include "support/without_permission_override.h"

namespace corvane {

using test::makeFiles;
using test::TempTree;
using test::WithoutPermissionOverride;

namespace {

using Names = FileSystemService::NameSet;

// Records one handler call: how many items the batch held and whether the walk reported truncation
// with it. The defaulted == lets tests compare whole call sequences.
struct Delivery {
    std::size_t size;
    bool truncated;
    bool operator==(const Delivery&) const = default;
};

// Every call of onBatch, and every entry in order.
struct Recorder {
    std::vector<Delivery> deliveries;
    std::vector<FileItem> items;

    // The lambda captures this, so the Recorder must outlive the walk. Items are copied out of the
    // batch before the handler returns.
    FileSystemService::BatchHandler handler()
    {
        return [this](std::vector<FileItem>& batch, bool truncated) {
            deliveries.push_back({batch.size(), truncated});
            items.insert(items.end(), batch.begin(), batch.end());
        };
    }
};

// The defaults are: hidden entries off, limit and batch size 1000, the service's default ignored
// names, and a shouldContinue that never stops.
Recorder walk(const Path& root, bool showHidden = false, int limit = 1000, int batchSize = 1000,
              const Names& ignored = FileSystemService::defaultIgnoredDirectoryNames)
{
    Recorder recorder;
    FileSystemService().enumerateRecursively(root, showHidden, limit, batchSize, ignored, [] { return true; },
                                             recorder.handler());
    return recorder;
}

// Paths relative to `root`, in walk order.
std::vector<std::string> relative(const std::vector<FileItem>& items, const Path& root)
{
    std::vector<std::string> out;
    for (const FileItem& item : items)
        out.push_back(item.url().lexically_relative(root).native());
    return out;
}

// Turns walk order into a set, for tests that check membership but not order.
std::set<std::string> sorted(const std::vector<std::string>& v)
{
    return {v.begin(), v.end()};
}

// A chain of `levels` folders named `name` below `root`, built through folder
// descriptors since its full path is longer than any path the kernel accepts;
// every folder whose depth is a multiple of 100 also holds a file "mark", and
// the deepest holds "leaf". Removed (through descriptors too) with the object.
class DeepChain {
public:
    DeepChain(const Path& root, int levels, const std::string& name) : m_top(root / name)
    {
        // Each step creates the next folder with mkdirat and opens it with openat relative to the
        // previous descriptor, then closes the parent. At most two descriptors are open at once
        // and no long path is ever passed to the kernel. A failed open ends the loop early.
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int depth = 1; depth <= levels && fd >= 0; ++depth) {
            ::mkdirat(fd, name.c_str(), 0755);
            const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = child;
            m_path /= name;
            // For 300 levels this puts "mark" at depths 100 and 200 and "leaf" at 300. Depth 300
            // is both last and a multiple of 100, and the leaf wins because it is tested first.
            const char* file = depth == levels ? "leaf" : depth % 100 == 0 ? "mark" : nullptr;
            if (file != nullptr && fd >= 0)
                ::close(::openat(fd, file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~DeepChain() { ItemTransfer::removeTree(m_top); }
    // Copying is deleted so the tree is removed only once, by the one owner.
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;

    // The chain's folders below the root, joined.
    const Path& relativePath() const { return m_path; }

private:
    // m_top is the chain's first folder, the one the destructor removes.
    Path m_top;
    // m_path starts empty and gains one name per level.
    Path m_path;
};

}  // namespace

// A missing root and a root that is a regular file are treated alike. The handler is still called
// once, with an empty batch that is not truncated, so a caller waiting for the final delivery gets
// one.
TEST(RecursiveScanTest, MissingRootGivesOneEmptyCompleteDelivery)
{
    TempTree tree({"file"});
    for (const Path& root : {tree / "missing", tree / "file"}) {
        SCOPED_TRACE(root.native());
        const Recorder r = walk(root);
        EXPECT_EQ(r.deliveries, (std::vector<Delivery>{{0, false}}));
        const auto result =
            FileSystemService().enumerateRecursively(root, false, 10, Names{}, [] { return true; });
        EXPECT_TRUE(result.items.empty());
        EXPECT_FALSE(result.truncated);
    }
}

TEST(RecursiveScanTest, DepthFirstEachFolderBeforeItsContents)
{
    TempTree tree({"a/", "a/x/", "a/x/deep.txt", "a/y.txt", "b/", "b/z.txt", "top.txt"});
    const Recorder r = walk(tree.root());
    const std::vector<std::string> paths = relative(r.items, tree.root());
    EXPECT_EQ(sorted(paths), (std::set<std::string>{"a", "a/x", "a/x/deep.txt", "a/y.txt", "b", "b/z.txt", "top.txt"}));
    // Each folder's descendants follow it directly, as one run.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (!r.items[i].isDirectory)
            continue;
        // For each folder, the scan moves forward to where its run of descendants ends. It then
        // checks that no descendant appears after that run or before the folder itself.
        const std::string prefix = paths[i] + "/";
        std::size_t end = i + 1;
        while (end < paths.size() && paths[end].starts_with(prefix))
            ++end;
        for (std::size_t k = end; k < paths.size(); ++k)
            EXPECT_FALSE(paths[k].starts_with(prefix)) << paths[k] << " after the run of " << paths[i];
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_FALSE(paths[k].starts_with(prefix)) << paths[k] << " before its folder";
    }
    // Reduced records: name, kind, and defaults for everything else.
    for (const FileItem& item : r.items) {
        EXPECT_EQ(item.name, lastComponent(item.url()));
        // In this tree every folder name lacks a dot and every file name has one, so the name
        // tells the expected kind.
        EXPECT_EQ(item.isDirectory, item.name.find('.') == std::string::npos);
        // Size, date and link flag keep their defaults in these records.
        EXPECT_EQ(item.size, 0);
        EXPECT_EQ(item.modificationDate, TimePoint());
        EXPECT_FALSE(item.isSymbolicLink);
    }
}

TEST(RecursiveScanTest, LimitExactlyReachedIsCompleteOneMoreIsTruncated)
{
    TempTree tree({"a/", "a/1", "a/2", "b", "c"});
    const FileSystemService fs;
    auto collect = [&](int limit) { return fs.enumerateRecursively(tree.root(), false, limit, Names{}, [] { return true; }); };

    // The tree holds exactly five entries (a, a/1, a/2, b, c), so a limit of 5 takes them all
    // without truncation.
    const auto exact = collect(5);
    EXPECT_EQ(exact.items.size(), 5u);
    EXPECT_FALSE(exact.truncated);

    tree.file("d");
    // With a sixth entry and batches of 2, the five items arrive as 2, 2 and 1. The sixth entry,
    // left out, sets truncated on the last delivery.
    const Recorder r = walk(tree.root(), false, 5, 2, Names{});
    EXPECT_EQ(r.deliveries, (std::vector<Delivery>{{2, false}, {2, false}, {1, true}}));
    const auto over = collect(5);
    EXPECT_EQ(over.items.size(), 5u);
    EXPECT_TRUE(over.truncated);
    // A limit of 0 returns no items.
    EXPECT_EQ(collect(0).items.size(), 0u);
}

TEST(RecursiveScanTest, BatchesFillToBatchSizeAndEndWithTheRest)
{
    TempTree tree;
    makeFiles(tree / "many", 2499);  // with the folder itself: 2500 entries
    // The 2500 entries in batches of 1000 arrive as 1000, 1000 and the remaining 500.
    EXPECT_EQ(walk(tree.root(), false, 20000, 1000).deliveries,
              (std::vector<Delivery>{{1000, false}, {1000, false}, {500, false}}));

    TempTree exact;
    // With exactly 1000 entries the full batch goes out as it fills. A final empty delivery still
    // marks the end of the walk.
    makeFiles(exact / "many", 999);
    EXPECT_EQ(walk(exact.root(), false, 20000, 1000).deliveries,
              (std::vector<Delivery>{{1000, false}, {0, false}}));
}

TEST(RecursiveScanTest, IgnoredFolderNamesArePrunedExactly)
{
    // Matching is exact and case-sensitive, so Node_Modules is kept. src/node_modules is a file
    // and is delivered. An ignored folder is left out together with its contents.
    TempTree tree({"node_modules/", "node_modules/pkg.js", "src/node_modules", "Node_Modules/", "Node_Modules/in.js",
                   "x/__pycache__/", "x/__pycache__/m.pyc", "keep/"});
    EXPECT_EQ(sorted(relative(walk(tree.root()).items, tree.root())),
              (std::set<std::string>{"src", "src/node_modules", "Node_Modules", "Node_Modules/in.js", "x", "keep"}));
    // A custom set replaces the defaults entirely: node_modules and __pycache__ are walked, while
    // keep and src are dropped.
    EXPECT_EQ(sorted(relative(walk(tree.root(), false, 100, 100, Names{"keep", "src"}).items, tree.root())),
              (std::set<std::string>{"node_modules", "node_modules/pkg.js", "Node_Modules", "Node_Modules/in.js", "x",
                                     "x/__pycache__", "x/__pycache__/m.pyc"}));
}

TEST(RecursiveScanTest, ShouldContinueIsAskedOncePerEntryAndStopsTheWalk)
{
    TempTree tree({"a/", "a/b", "node_modules/", "node_modules/c", "d"});
    const FileSystemService fs;
    Recorder stopped;
    // A shouldContinue that refuses at once yields one empty delivery marked truncated.
    fs.enumerateRecursively(tree.root(), false, 100, 10, Names{"node_modules"}, [] { return false; },
                            stopped.handler());
    EXPECT_EQ(stopped.deliveries, (std::vector<Delivery>{{0, true}}));

    // Asked for every enumerated entry, the ignored folder included.
    int asked = 0;
    Recorder all;
    fs.enumerateRecursively(tree.root(), false, 100, 10, Names{"node_modules"}, [&] { return ++asked, true; },
                            all.handler());
    // The root holds a, a/b, node_modules and d, giving four asks. node_modules is pruned, so only
    // three items are delivered and its child c is never asked about.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(all.items.size(), 3u);

    // Answering false at the third entry: two entries delivered, then the stop.
    asked = 0;
    Recorder partial;
    fs.enumerateRecursively(tree.root(), false, 100, 10, Names{}, [&] { return ++asked <= 2; }, partial.handler());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(partial.deliveries, (std::vector<Delivery>{{2, true}}));
}

TEST(RecursiveScanTest, HiddenEntriesAndEverythingBelowThemAreSkippedUnlessAsked)
{
    // A hidden folder drops its whole subtree, as .git/config shows, even though config itself is
    // not hidden.
    TempTree tree({".git/", ".git/config", ".env", "src/", "src/.cache/", "src/.cache/x", "src/main.c"});
    EXPECT_EQ(sorted(relative(walk(tree.root(), false).items, tree.root())),
              (std::set<std::string>{"src", "src/main.c"}));
    EXPECT_EQ(sorted(relative(walk(tree.root(), true).items, tree.root())),
              (std::set<std::string>{".git", ".git/config", ".env", "src", "src/.cache", "src/.cache/x", "src/main.c"}));
}

TEST(RecursiveScanTest, SymbolicLinksAreDeliveredButNeverFollowed)
{
    TempTree tree({"real/", "real/inside"});
    tree.symlink("link", tree / "real");
    // loop points back at the root, so following it would revisit the whole tree.
    tree.symlink("real/loop", tree.root());
    const Recorder r = walk(tree.root());
    EXPECT_EQ(sorted(relative(r.items, tree.root())), (std::set<std::string>{"real", "real/inside", "real/loop", "link"}));
    for (const FileItem& item : r.items) {
        // Links come out as plain non-folder entries, with isSymbolicLink left false like the
        // other reduced fields.
        if (item.name == "link" || item.name == "loop") {
            EXPECT_FALSE(item.isDirectory);
            EXPECT_FALSE(item.isSymbolicLink);
        }
    }
    // A root given through a link is searched, with entries under the link's path.
    const Recorder throughLink = walk(tree / "link");
    EXPECT_EQ(sorted(relative(throughLink.items, tree / "link")), (std::set<std::string>{"inside", "loop"}));
    for (const FileItem& item : throughLink.items)
        EXPECT_EQ(item.url().parent_path(), tree / "link");
}

TEST(RecursiveScanTest, NonUtf8NamesAndVeryDeepTreesAreWalked)
{
    TempTree tree;
    const std::string odd = test::invalidUtf8Name("");
    // The folder and the file are both named by invalidUtf8Name, so the walk must carry raw bytes
    // through.
    tree.file(odd + "/" + test::invalidUtf8Name(".txt"));
    // Deeper than the walk keeps folders open: the deepest levels are read
    // whole and reached by full path.
    std::string chain = "deep";
    // This builds 80 levels of d below deep, with the leaf at the bottom.
    for (int i = 0; i < 80; ++i)
        chain += "/d";
    tree.file(chain + "/leaf");

    const Recorder r = walk(tree.root(), false, 1000);
    const std::set<std::string> paths = sorted(relative(r.items, tree.root()));
    // The count is the odd folder and its file, deep itself, the 80 d folders, and leaf.
    EXPECT_EQ(r.items.size(), 2u + 1u + 80u + 1u);
    EXPECT_TRUE(paths.count(odd + "/" + test::invalidUtf8Name(".txt")));
    EXPECT_TRUE(paths.count(chain + "/leaf"));
    // The chain comes out from the top down.
    std::vector<std::string> chainOrder;
    for (const std::string& path : relative(r.items, tree.root()))
        if (path.starts_with("deep"))
            chainOrder.push_back(path);
    // Comparing by length is enough because each chain path extends the one before it.
    EXPECT_TRUE(std::is_sorted(chainOrder.begin(), chainOrder.end(),
                               [](const std::string& a, const std::string& b) { return a.size() < b.size(); }));
}

// Far below the length a path may have (300 levels of 20-byte names, over
// 6,000 bytes): every entry is found and the walk says it is complete.
TEST(RecursiveScanTest, TreesDeeperThanTheLongestPathAreWalkedWhole)
{
    TempTree tree;
    const DeepChain chain(tree.root(), 300, "level-of-a-deep-tree");
    // Confirms the chain's joined path really is longer than PATH_MAX, which is the point of the
    // test.
    ASSERT_GT((tree.root() / chain.relativePath()).native().size(), std::size_t(PATH_MAX));

    // Batches of 64 spread the 303 entries over five deliveries: four of 64 and one of 47.
    const Recorder r = walk(tree.root(), false, 1000, 64);
    EXPECT_EQ(r.items.size(), 300u + 2u + 1u);  // folders, two marks, the leaf
    ASSERT_FALSE(r.deliveries.empty());
    EXPECT_FALSE(r.deliveries.back().truncated);
    const auto leaf = std::find_if(r.items.begin(), r.items.end(),
                                   [](const FileItem& item) { return item.name == "leaf"; });
    ASSERT_NE(leaf, r.items.end());
    EXPECT_TRUE(leaf->url() == tree.root() / chain.relativePath() / "leaf");  // too long to print
}

// With only a few descriptors to spare the walk cannot reach the bottom of
// the chain: what it left out makes the result say so.
TEST(RecursiveScanTest, WalkThatLeavesFoldersOutSaysTruncated)
{
    TempTree tree;
    const DeepChain chain(tree.root(), 300, "d");
    tree.file("top.txt");

    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // Only the soft limit is lowered, to 100 descriptors. The hard limit is kept so the old soft
    // limit can be restored afterwards.
    const struct rlimit few = {100, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    // Both forms run under the lowered limit before it is restored.
    const Recorder cut = walk(tree.root(), false, 1000, 10);
    const auto collected = FileSystemService().enumerateRecursively(
        tree.root(), false, 1000, FileSystemService::defaultIgnoredDirectoryNames, [] { return true; });
    ::setrlimit(RLIMIT_NOFILE, &old);

    // The cut walk must get past the first levels yet stop well before the 300-deep chain ends.
    EXPECT_GT(cut.items.size(), 10u);
    EXPECT_LT(cut.items.size(), 300u);
    ASSERT_FALSE(cut.deliveries.empty());
    EXPECT_TRUE(cut.deliveries.back().truncated);
    // Earlier deliveries are not truncated; the flag appears only on the final one.
    for (std::size_t i = 0; i + 1 < cut.deliveries.size(); ++i)
        EXPECT_FALSE(cut.deliveries[i].truncated) << i;
    EXPECT_TRUE(collected.truncated);
    // Under the same limit, both forms stop after the same number of items.
    EXPECT_EQ(collected.items.size(), cut.items.size());

    const Recorder whole = walk(tree.root(), false, 1000, 10);
    // Once the limit is restored, the same tree is walked whole: 300 folders, two marks, the leaf
    // and top.txt.
    EXPECT_EQ(whole.items.size(), 300u + 2u + 1u + 1u);
    EXPECT_FALSE(whole.deliveries.back().truncated);
}

TEST(RecursiveScanTest, UnreadableFolderIsDeliveredButNotEntered)
{
    TempTree tree({"locked/", "locked/secret", "open/", "open/file"});
    // Mode 0 removes read and search permission, so the folder cannot be listed.
    ASSERT_EQ(::chmod((tree / "locked").c_str(), 0), 0);
    // The superuser could read the folder anyway, so the check is meaningful only once that
    // override is dropped; otherwise the test is skipped.
    const WithoutPermissionOverride asUser;
    if (!asUser.active())
        GTEST_SKIP() << "cannot give up the superuser's permission override";
    // locked itself is delivered, but secret inside it is not.
    EXPECT_EQ(sorted(relative(walk(tree.root()).items, tree.root())),
              (std::set<std::string>{"locked", "open", "open/file"}));
}

}  // namespace corvane
