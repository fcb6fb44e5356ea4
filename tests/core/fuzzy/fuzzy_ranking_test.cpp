/*
 * Tests FuzzyRanking, which scores FileItems against a query and returns the best ones in order.
 * Items are ordered by score, then shorter name, then shorter full path, then input order, and the
 * list is cut to the requested count only after sorting. A path counts only below a resolved root
 * prefix: resolvedRootPrefix canonicalises the root and ends it with one slash, and relativePath
 * strips that prefix from an item's unresolved path. rank also accepts a snapshot of batches built
 * in advance by prepare, and must give the same list as the plain form.
 */
#include <gtest/gtest.h>

#include "core/fuzzy/fuzzy_ranking.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;

namespace {

FileItem item(const Path& url)
{
    // Each item is named by the last component of its path.
    return FileItem(url, lastComponent(url));
}

std::vector<std::string> paths(const FileItemList& items)
{
    std::vector<std::string> out;
    for (const FileItem& i : items)
        out.push_back(i.url().native());
    return out;
}

}  // namespace

TEST(FuzzyRankingTest, OrdersByScoreThenNameLengthThenPathLengthThenInput)
{
    TempTree tree;
    // The root is canonicalised so that item paths built from it lie under the resolved prefix.
    const Path r = std::filesystem::canonical(tree.root());
    struct Case {
        const char* query;
        FileItemList items;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // 35 against 27.
        {"re", {item(r / "core"), item(r / "readme")}, {(r / "readme").native(), (r / "core").native()}},
        // Both 35: the shorter name first.
        {"ab", {item(r / "abc"), item(r / "ab")}, {(r / "ab").native(), (r / "abc").native()}},
        // Equal names: the shorter full path first.
        {"ab", {item(r / "long/ab"), item(r / "ab")}, {(r / "ab").native(), (r / "long/ab").native()}},
        // Equal in all three: input order.
        {"ab", {item(r / "x/ab"), item(r / "y/ab")}, {(r / "x/ab").native(), (r / "y/ab").native()}},
        // Name match (13 + 20) beats a better path-only match (24, no bonus).
        {"sma", {item(r / "src/main/app"), item(r / "asma")}, {(r / "asma").native(), (r / "src/main/app").native()}},
        // Outside the root only the name can match.
        {"sma", {item("/elsewhere/src/main/app"), item(r / "src/main/app")}, {(r / "src/main/app").native()}},
        {"zzz", {item(r / "a"), item(r / "b")}, {}},
        {"", {item(r / "a")}, {}},
    };
    // An empty query and a query that nothing matches both give an empty list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(paths(FuzzyRanking::rank(c.items, QString::fromUtf8(c.query), r, 100)), c.expected);
    }
}

TEST(FuzzyRankingTest, CutsToMaxResultsAfterSorting)
{
    // The root need not exist; as resolvedRootPrefix shows below, a missing path is kept as
    // written.
    const Path root = "/nowhere";
    FileItemList items;
    for (const char* name : {"xaxb", "ab", "a_b", "aab"})
        items.push_back(item(root / name));
    // Scores 22, 35, 38 and 30.
    EXPECT_TRUE(FuzzyRanking::rank(items, "ab", root, 0).empty());
    // A limit of 2 keeps the top two after sorting, 38 then 35, not the first two given. A limit
    // of 0 gives none, and a limit above the count returns all four.
    EXPECT_EQ(paths(FuzzyRanking::rank(items, "ab", root, 2)), (std::vector<std::string>{"/nowhere/a_b", "/nowhere/ab"}));
    EXPECT_EQ(paths(FuzzyRanking::rank(items, "ab", root, 99)),
              (std::vector<std::string>{"/nowhere/a_b", "/nowhere/ab", "/nowhere/aab", "/nowhere/xaxb"}));
}

TEST(FuzzyRankingTest, PreparedBatchesRankExactlyLikeThePlainList)
{
    TempTree tree;
    FileItemList items;
    for (const char* rel : {"src/main.cpp", "src/Main.h", "docs/manual.md", "a/b/c/m", "MAIN", "mx/ain", "main"})
        items.push_back(item(tree / rel));
    items.push_back(item(tree / test::invalidUtf8Name("main")));
    // Both batches are prepared against the prefix of the same root that the plain rank is given.
    const std::string prefix = FuzzyRanking::resolvedRootPrefix(tree.root());
    // The items are split unevenly into two batches, so the ranking must merge across the batch
    // boundary and still match the single-list order.
    const FileItemList first(items.begin(), items.begin() + 3), second(items.begin() + 3, items.end());
    const FuzzyRanking::CandidateSnapshot snapshot{
        std::make_shared<const FuzzyRanking::CandidateBatch>(FuzzyRanking::prepare(first, prefix)),
        std::make_shared<const FuzzyRanking::CandidateBatch>(FuzzyRanking::prepare(second, prefix))};
    // The queries include mixed case and a character with no match, and the items include a name
    // that is not valid UTF-8.
    for (const char* query : {"m", "main", "sm", "ma", "é", "M"}) {
        SCOPED_TRACE(query);
        const FileItemList plain = FuzzyRanking::rank(items, QString::fromUtf8(query), tree.root(), 5);
        EXPECT_EQ(FuzzyRanking::rank(snapshot, QString::fromUtf8(query), 5), plain);
    }
}

TEST(FuzzyRankingTest, RootPrefixIsCanonicalWithOneTrailingSlash)
{
    TempTree tree({"real/", "real/sub/"});
    tree.symlink("link", tree / "real");
    // Resolved with realpath so the expectations do not depend on whether the temporary root path
    // contains links.
    char* resolved = ::realpath(tree.root().c_str(), nullptr);
    const std::string canonicalRoot(resolved);
    ::free(resolved);

    EXPECT_EQ(FuzzyRanking::resolvedRootPrefix("/"), "/");
    // A missing root is not resolved but still gains the trailing slash.
    EXPECT_EQ(FuzzyRanking::resolvedRootPrefix(tree / "missing"), (tree / "missing").native() + "/");
    // The link and the .. form both resolve to the canonical real folder.
    EXPECT_EQ(FuzzyRanking::resolvedRootPrefix(tree / "link"), canonicalRoot + "/real/");
    EXPECT_EQ(FuzzyRanking::resolvedRootPrefix(tree / "real/sub/../"), canonicalRoot + "/real/");
}

TEST(FuzzyRankingTest, RelativePathOnlyBelowThePrefix)
{
    const std::string prefix = "/home/u/";
    EXPECT_EQ(FuzzyRanking::relativePath("/home/u/docs/a.txt", prefix), "docs/a.txt");
    // The prefix without its slash is not below it, and /home/user does not count as lying under
    // /home/u.
    EXPECT_EQ(FuzzyRanking::relativePath("/home/u", prefix), std::nullopt);
    EXPECT_EQ(FuzzyRanking::relativePath("/home/user/a", prefix), std::nullopt);
    // A combining mark after the prefix belongs to its last character.
    EXPECT_EQ(FuzzyRanking::relativePath("/home/u/\xcc\x81x", prefix), std::nullopt);
    // A complete character right after the prefix is returned as it stands.
    EXPECT_EQ(FuzzyRanking::relativePath("/home/u/\xc3\xa9", prefix), "\xc3\xa9");

    TempTree tree({"real/", "real/f"});
    tree.symlink("link", tree / "real");
    // The root is resolved, the item is not: an item under the link lies outside.
    EXPECT_EQ(FuzzyRanking::relativePath(tree / "link/f", tree / "link"), std::nullopt);
    // Only the resolved item path lies below the resolved root.
    char* resolved = ::realpath((tree / "real").c_str(), nullptr);
    EXPECT_EQ(FuzzyRanking::relativePath(Path(resolved) / "f", tree / "link"), "f");
    ::free(resolved);
}

}  // namespace corvane
