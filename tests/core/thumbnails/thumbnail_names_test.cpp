/*
 * Tests the thumbnail cache's naming rules. A file path becomes a percent-escaped file URI, the
 * URI is hashed to a file name, and that name goes under a folder chosen by flavor, or under
 * fail/corvane for failures. The flavor is picked by pixel size. The cache root comes from the
 * environment, `isInCache` decides whether a path lies within the root, and a stored stamp is
 * judged against a file's URI, modification time and size.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/thumbnails/thumbnail_names.h"

namespace corvane {

using namespace ThumbnailNames;

TEST(ThumbnailNamesTest, UriEscapesBytesAsTheDesktopLibrariesDo)
{
    // Marks listed as kept stay literal, and the others become %XX with uppercase hex. Bytes that
    // are not UTF-8 are escaped one by one rather than replaced.
    struct Case { const char* name; std::string path; const char* uri; };
    const Case cases[] = {
        {"plain", "/home/u/a.png", "file:///home/u/a.png"},
        {"kept marks", "/t/a!$&'()*+,:=@~_-.png", "file:///t/a!$&'()*+,:=@~_-.png"},
        {"escaped marks", "/t/ ;#?%[]{}^`\"<>|\\", "file:///t/%20%3B%23%3F%25%5B%5D%7B%7D%5E%60%22%3C%3E%7C%5C"},
        {"utf-8", "/t/caf\xc3\xa9", "file:///t/caf%C3%A9"},
        {"not utf-8", "/t/caf\xe9", "file:///t/caf%E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uriOf(c.path), c.uri);
    }
}

TEST(ThumbnailNamesTest, PathsInTheCache)
{
    // The MD5 of "file:///home/jens/photos/me.png", the cache's own example.
    EXPECT_EQ(fileNameFor("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697.png");
    const Path root = "/c/thumbnails";
    const Path file = "/home/jens/photos/me.png";
    // The path's URI is the one hashed above, so the same file name appears under each flavor's
    // folder.
    EXPECT_EQ(thumbnailPath(root, Flavor::normal, file), "/c/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png");
    EXPECT_EQ(thumbnailPath(root, Flavor::xxLarge, file), "/c/thumbnails/xx-large/c6ee772d9e49320e97ec29a7eb5b1697.png");
    EXPECT_EQ(failurePath(root, file), "/c/thumbnails/fail/corvane/c6ee772d9e49320e97ec29a7eb5b1697.png");

    // 128 is the last normal size and 129 the first large one; 256 is still large.
    const std::pair<int, Flavor> sizes[] = {{48, Flavor::normal}, {128, Flavor::normal}, {129, Flavor::large},
                                            {256, Flavor::large}, {300, Flavor::xLarge}, {2000, Flavor::xxLarge}};
    for (const auto& [pixels, flavor] : sizes)
        EXPECT_EQ(flavorFor(pixels), flavor) << pixels;
}

TEST(ThumbnailNamesTest, CacheRootFollowsTheEnvironment)
{
    // `cacheRoot` is read from the environment on each call, so the test sets both variables
    // itself and puts them back at the end.
    const std::string oldCache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CACHE_HOME", "/x/cache", 1);
    EXPECT_EQ(cacheRoot(), "/x/cache/thumbnails");
    // A relative XDG_CACHE_HOME is ignored just as if it were unset, falling back to HOME/.cache.
    setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_EQ(cacheRoot(), "/home/u/.cache/thumbnails");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(cacheRoot(), "/home/u/.cache/thumbnails");
    setenv("HOME", oldHome.c_str(), 1);
    if (!oldCache.empty())
        setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
}

TEST(ThumbnailNamesTest, TheCacheItselfIsRecognised)
{
    const Path root = "/c/thumbnails";
    // Paths are compared after lexical normalisation, so "./fail/../large" stays inside.
    for (const char* inside : {"/c/thumbnails", "/c/thumbnails/normal/x.png", "/c/thumbnails/./fail/../large"})
        EXPECT_TRUE(isInCache(root, inside)) << inside;
    // "/c/thumbnails/../x" normalises to outside. "thumbnails2" shares the root's text as a prefix
    // but is a different component, so it is not inside.
    for (const char* outside : {"/c/thumbnails2/x.png", "/c", "/c/other/thumbnails/x", "/c/thumbnails/../x"})
        EXPECT_FALSE(isInCache(root, outside)) << outside;
    // A trailing slash on the root makes no difference.
    EXPECT_TRUE(isInCache("/c/thumbnails/", "/c/thumbnails/normal"));
}

TEST(ThumbnailNamesTest, ValidOnlyWhenUriAndTimeMatch)
{
    const std::string uri = "file:///t/a.png";
    // All four values are stored as strings, the time and the size in decimal.
    const Stamp ours = stampFor(uri, 1700000000, 42, "image/png");
    EXPECT_EQ(ours.at("Thumb::URI"), uri);
    EXPECT_EQ(ours.at("Thumb::MTime"), "1700000000");
    EXPECT_EQ(ours.at("Thumb::Size"), "42");
    EXPECT_EQ(ours.at("Thumb::Mime"), "image/png");

    struct Case { const char* name; Stamp stamp; bool valid; };
    // The URI and MTime must both be present and match exactly. MTime must parse as a number in
    // full, so "1700000000x" fails. Size is compared only when the stamp has one, so another
    // program's stamp without it still counts.
    const Case cases[] = {
        {"ours", ours, true},
        {"another program's, no size", {{"Thumb::URI", uri}, {"Thumb::MTime", "1700000000"}}, true},
        {"other uri", {{"Thumb::URI", "file:///t/b.png"}, {"Thumb::MTime", "1700000000"}}, false},
        {"file changed since", {{"Thumb::URI", uri}, {"Thumb::MTime", "1699999999"}}, false},
        {"no time", {{"Thumb::URI", uri}}, false},
        {"no uri", {{"Thumb::MTime", "1700000000"}}, false},
        {"time not a number", {{"Thumb::URI", uri}, {"Thumb::MTime", "1700000000x"}}, false},
        {"size differs", {{"Thumb::URI", uri}, {"Thumb::MTime", "1700000000"}, {"Thumb::Size", "41"}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValid(c.stamp, uri, 1700000000, 42), c.valid) << c.name;
}

}  // namespace corvane
