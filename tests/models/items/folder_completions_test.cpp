/*
 * Checks that FolderCompletions lists, for the typed path, the subfolders of the folder that path
 * ends in, each as a full string ending in a slash. Each case sets the typed text and waits for
 * the listed signal before comparing stringList.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/models/items/folder_completions.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::ScopedEnv;
using test::TempTree;

TEST(FolderCompletionsTest, RowsAreTheFoldersOfTheTypedFolder)
{
    namespace fs = std::filesystem;
    TempTree tree({"docs/", "docs/inner/", "downloads/", "data.txt", ".hidden/"});
    // HOME points at the tree, so the tilde case lists it and keeps "~/" in its rows.
    ScopedEnv home("HOME", tree.root().native());
    const QString root = QString::fromStdString(tree.root().native()) + u'/';
    struct Case {
        const char* name;
        QString typed;
        QStringList rows;
    };
    const Case cases[] = {
        {"every folder beside a partial name; the completer narrows them", root + "d",
         {root + "docs/", root + "downloads/", root + "link/"}},
        {"a dot asks for hidden folders too", root + ".h", {root + ".hidden/", root + "docs/", root + "downloads/", root + "link/"}},
        {"inside a folder", root + "docs/", {root + "docs/inner/"}},
        {"a folder that is missing", root + "missing/x", {}},
        {"a file is no folder", root + "data.txt/", {}},
        {"the home folder by its tilde", "~/do", {"~/docs/", "~/downloads/", "~/link/"}},
        {"no folder typed", "docs", {}},
    };
    // The link is made after the table but before any listing, so it counts as a folder in every
    // case listing the root.
    fs::create_directory_symlink(tree / "docs", tree / "link");
    FolderCompletions completions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy listed(&completions, &FolderCompletions::listed);
        completions.setTyped(c.typed);
        // listed may already have fired within setTyped; otherwise the spy waits for it.
        ASSERT_TRUE(listed.count() > 0 || listed.wait());
        EXPECT_EQ(completions.stringList(), c.rows);
    }
}

}  // namespace corvane
