/*
 * Tests PatternSelection, which turns a semicolon-separated list of glob patterns into a new set
 * of selected paths over the visible items, and which also inverts a selection. Both helpers place
 * bare names under /f, so each result compares directly as a std::set<Path>.
 */
#include <gtest/gtest.h>

#include "app/models/items/pattern_selection.h"

namespace corvane {

namespace {

// Uses the FileItem constructor that takes only a path and a name.
FileItemList itemsNamed(const std::vector<std::string>& names)
{
    FileItemList items;
    for (const std::string& name : names)
        items.emplace_back(Path("/f") / name, name);
    return items;
}

std::set<Path> paths(const std::vector<std::string>& names)
{
    std::set<Path> result;
    for (const std::string& name : names)
        result.insert(Path("/f") / name);
    return result;
}

TEST(PatternSelection, ChangesTheSelectionByGlobs)
{
    using Change = PatternSelection::Change;
    const FileItemList visible = itemsNamed({"a.jpg", "B.JPG", "c.png", "notes.txt", "caf\xe9.jpg"});
    const struct {
        const char* name;
        std::vector<std::string> selected;
        QString pattern;
        Change change;
        std::vector<std::string> expected;
    } cases[] = {
        {"select, any case", {}, "*.jpg", Change::select, {"a.jpg", "B.JPG", "caf\xe9.jpg"}},
        {"several globs", {}, "*.png;notes.*", Change::select, {"c.png", "notes.txt"}},
        {"adds to the selection", {"notes.txt"}, "c*", Change::select, {"c.png", "caf\xe9.jpg", "notes.txt"}},
        {"deselect", {"a.jpg", "c.png"}, "*.JPG", Change::deselect, {"c.png"}},
        {"hidden items stay", {"gone.txt"}, "*", Change::deselect, {"gone.txt"}},
        {"blank pattern", {"a.jpg"}, " ; ", Change::select, {"a.jpg"}},
        {"unicode pattern", {}, "caf\u00e9*", Change::select, {}},  // a UTF-8 pattern, a Latin-1 name
    };
    // Globs match without case: *.jpg picks up B.JPG, and *.JPG removes a.jpg. Select adds to the
    // given set, deselect removes from it, and a pattern of only blanks and separators leaves the
    // selection as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PatternSelection::changed(visible, paths(c.selected), c.pattern, c.change), paths(c.expected));
    }
}

TEST(PatternSelection, InvertsAmongTheVisibleItems)
{
    const FileItemList visible = itemsNamed({"a", "b", "c"});
    // The result holds only visible items that were not selected, so hidden is dropped. Deselect,
    // by contrast, leaves paths outside the visible list in place.
    EXPECT_EQ(PatternSelection::inverted(visible, paths({"a", "hidden"})), paths({"b", "c"}));
}

}  // namespace

}  // namespace corvane
