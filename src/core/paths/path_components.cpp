/*
 * Turns a location into its absolute lexical form and into the breadcrumb crumbs leading to it.
 * standardizedPath puts the working folder in front of a relative path, splits on slashes, drops
 * "." and lets ".." pop a stack of kept segments, then joins what is left. components runs the
 * standardized path through the same splitter, adding each segment to a running prefix so that
 * each crumb's url is the path down to that crumb.
 */
#include "core/paths/path_components.h"

#include <string_view>
#include <system_error>

namespace corvane {

namespace {

// Calls `segment` for every non-empty piece of `path` between slashes.
template <typename F>
void forEachSegment(std::string_view path, F&& segment)
{
    std::size_t begin = 0;
    while (begin < path.size()) {
        std::size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > begin)
            segment(path.substr(begin, end - begin));
        begin = end + 1;
    }
}

}  // namespace

Path standardizedPath(const Path& path)
{
    std::string absolute;
    if (!path.native().starts_with('/')) {
        // Without a readable working folder the root is the only anchor left.
        std::error_code ec;
        absolute = std::filesystem::current_path(ec).native();
        absolute += '/';
    }
    absolute += path.native();

    // These views point into `absolute`, so that string must outlive them until `result` is built.
    std::vector<std::string_view> kept;
    forEachSegment(absolute, [&kept](std::string_view segment) {
        if (segment == ".")
            return;
        if (segment == "..") {
            if (!kept.empty())
                kept.pop_back();
            return;
        }
        kept.push_back(segment);
    });

    std::string result;
    for (std::string_view segment : kept) {
        result += '/';
        result += segment;
    }
    // Nothing is kept when every segment cancels out, as in "/a/../..", and the empty result
    // becomes the root.
    return result.empty() ? Path("/") : Path(std::move(result));
}

namespace PathComponentsBuilder {

std::vector<PathComponentItem> components(const Path& url)
{
    // For "/usr//lib/" this yields "/" then "usr" (/usr) then "lib" (/usr/lib); the empty piece
    // between the doubled slashes is skipped.
    std::vector<PathComponentItem> crumbs{{"/", Path("/")}};
    std::string running;
    forEachSegment(standardizedPath(url).native(), [&](std::string_view segment) {
        running += '/';
        running += segment;
        crumbs.push_back({std::string(segment), Path(running)});
    });
    return crumbs;
}

}  // namespace PathComponentsBuilder

}  // namespace corvane
