/*
 * Tests TrashModel, which lists the home trash in the background, follows changes to it, and runs
 * restore and erase as jobs that end with finished and an optional errorMessage. They also test
 * TrashItemModel, the table of rows built over it. The fixture points XDG_DATA_HOME at a temporary
 * folder, so the home trash lives inside the test's own tree. The settled helper waits until
 * loading ends before items are read. Cases cover the three conflict answers, an erase in which
 * one item fails, the wording of failure messages, info files whose file comes later, damaged
 * paths and dates, row updates sent as deltas, folder sizes that follow their rows, and items
 * trashed by trash-cli.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "app/models/settings/error_messages.h"
#include "app/models/trash/trash_item_model.h"
#include "app/models/trash/trash_model.h"
#include "core/filesystem/errors.h"
#include "core/text/text_format.h"
#include "core/trash/trash.h"
#include "support/other_file_system.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::invalidUtf8Name;
using test::readFile;
using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

class TrashModelTest : public ::testing::Test {
protected:
    // A linear search by original path. When nothing matches, it records a failure and returns an
    // empty Item, so the test goes on and reports what follows.
    TrashModel::Item itemFor(TrashModel& model, const Path& original)
    {
        for (const auto& item : model.items()) {
            if (item.originalPath == original)
                return item;
        }
        ADD_FAILURE() << "not in the trash: " << original;
        return {};
    }
    // True once the model has stopped loading within waitUntil's wait.
    bool settled(TrashModel& model) { return waitUntil([&] { return !model.isLoading(); }); }

    TempTree m_data;
    // Members are built in declaration order, so m_data exists before the variable points into it;
    // they are destroyed in reverse, so the variable is restored before that tree is removed.
    test::ScopedEnv m_env{"XDG_DATA_HOME", (m_data / "share").native()};
    TempTree m_tree;
};

TEST_F(TrashModelTest, FollowsTrashingAnywhereAndRestoresWithTheConflictAnswer)
{
    TrashModel model;  // the home trash does not exist yet
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.isEmpty());

    const Path odd = m_tree.file("docs/" + invalidUtf8Name(), "odd");
    const Path report = m_tree.file("docs/report.txt", "old");
    Trash::moveToTrash(odd);
    Trash::moveToTrash(report);
    // The model picks up moves made through Trash directly, with no reload.
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 2; }));

    // The original name is taken meanwhile; the folder itself is gone.
    fs::remove_all(m_tree / "docs");
    m_tree.file("docs/report.txt", "new");
    const std::vector<TrashModel::Item> both{itemFor(model, odd), itemFor(model, report)};
    // Only report's original name is taken: odd's folder was removed and then made again, but
    // nothing holds odd's own name, so only that one item conflicts.
    const auto taken = model.conflicts(both);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].location, both[1].location);
    EXPECT_EQ(taken[0].originalPath, report);

    QSignalSpy finished(&model, &TrashModel::finished);
    // keepBoth leaves the new file in place and restores the trashed one under the name "report
    // copy.txt", as checked below.
    model.restore(both, ConflictResolution::keepBoth);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(model.errorMessage().has_value());
    EXPECT_EQ(readFile(odd), "odd");
    EXPECT_EQ(readFile(m_tree / "docs/report.txt"), "new");
    EXPECT_EQ(readFile(m_tree / "docs/report copy.txt"), "old");
    ASSERT_TRUE(waitUntil([&] { return model.isEmpty(); }));
}

TEST_F(TrashModelTest, ReplaceTrashesWhatHoldsTheNameAndSkipLeavesTheItemInTheTrash)
{
    const Path file = m_tree.file("a.txt", "trashed");
    Trash::moveToTrash(file);
    m_tree.file("a.txt", "current");
    TrashModel model;
    ASSERT_TRUE(settled(model));
    const auto item = itemFor(model, file);

    // restoreItem is static and acts at once: the checks that follow need no wait.
    TrashModel::restoreItem(item, ConflictResolution::skip);
    EXPECT_EQ(readFile(file), "current");
    EXPECT_TRUE(fs::exists(item.location));

    // replace moves the file holding the name into the trash, then restores the trashed one and
    // removes its info file.
    TrashModel::restoreItem(item, ConflictResolution::replace);
    EXPECT_EQ(readFile(file), "trashed");
    EXPECT_FALSE(fs::exists(item.infoFile));
    model.reload();
    ASSERT_TRUE(settled(model));
    // The item restored is gone; the one left is the file that had held the name.
    ASSERT_EQ(model.items().size(), 1u);  // the replaced one went to the trash
    EXPECT_EQ(readFile(model.items()[0].location), "current");
}

TEST_F(TrashModelTest, EraseDeletesTheRestAndNamesWhatFailed)
{
    Trash::moveToTrash(m_tree.file("one.txt", "1"));
    Trash::moveToTrash(m_tree.file("two.txt", "2"));
    TrashModel model;
    ASSERT_TRUE(settled(model));
    auto items = model.items();
    ASSERT_EQ(items.size(), 2u);
    // One entry points at a file that cannot be removed, even by root.
    TrashModel::Item bogus = items[0];
    // A location in /proc that removal fails on. The bogus item goes first, so the real items are
    // erased after a failure.
    bogus.location = "/proc/version";
    bogus.infoFile = m_tree / "bogus.trashinfo";
    items.insert(items.begin(), bogus);

    // The job is over when its failure shows: no progress is left to draw.
    std::optional<bool> progressWhenFailed;
    // Records whether progress was still set at the moment the error appeared.
    QObject::connect(&model, &TrashModel::errorMessageChanged, [&] { progressWhenFailed = model.progress().has_value(); });
    QSignalSpy finished(&model, &TrashModel::finished);
    model.erase(items);
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_EQ(progressWhenFailed, false);
    // Named as the place shows it, by its original name and location, not "version".
    const QString shown = TrashModel::shownName(bogus);
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("“") + shown + QStringLiteral("”: ")))
        << model.errorMessage()->toStdString();
    EXPECT_FALSE(model.errorMessage()->contains("version")) << model.errorMessage()->toStdString();
    // Both real items are still erased after the failure.
    ASSERT_TRUE(waitUntil([&] { return model.isEmpty(); }));
}

TEST(TrashModelTextTest, FailuresNameTheItemAsShownAndWhereItCameFrom)
{
    TrashModel::Item item;
    // The name in files/ differs from the original name, so each expected message shows which of
    // the two was used.
    item.location = "/data/Trash/files/report.2.txt";
    item.infoFile = "/data/Trash/info/report.2.txt.trashinfo";
    item.originalPath = "/home/u/docs/report.txt";
    TrashModel::Item atRoot = item;
    atRoot.originalPath = "/";
    const Localization en = Localization::english();
    const Localization ja = Localization::japanese();
    const QString denied = localizedReason(std::make_error_code(std::errc::permission_denied), en);
    using ErrorPtr = std::shared_ptr<const std::filesystem::filesystem_error>;
    const auto fsError = [](const Path& path, std::error_code code) -> ErrorPtr {
        return std::make_shared<std::filesystem::filesystem_error>("x", path, code);
    };
    // As the copy across file systems reports an entry inside the item.
    const auto entryError = [&](const Path& path, std::error_code code, std::string inside) -> ErrorPtr {
        return std::make_shared<ItemEntryError>(*fsError(path, code), std::move(inside));
    };
    const std::error_code eacces = std::make_error_code(std::errc::permission_denied);
    struct Case {
        const char* label;
        const TrashModel::Item& item;
        ErrorPtr error;
        Localization loc;
        QString expected;
    };
    // An error at the location, at the original path, or with no path at all names the item by its
    // original name, with any path inside the item appended. With an original path of "/" there is
    // no last component, so the files/ name is shown instead.
    const Case cases[] = {
        {"the item itself", item, fsError(item.location, eacces), en,
         "“report.txt”: " + denied + " (Original location: /home/u/docs)"},
        {"an entry inside it", item, fsError(item.location / "sub/deep", eacces), en,
         "“report.txt/sub/deep”: " + denied + " (Original location: /home/u/docs)"},
        {"an entry inside it, restored to another file system", item,
         entryError(item.location / "sub/deep", eacces, "report.2.txt/sub/deep"), en,
         "“report.txt/sub/deep”: " + denied + " (Original location: /home/u/docs)"},
        {"at its original path", item, fsError(item.originalPath, eacces), en,
         "“report.txt”: " + denied + " (Original location: /home/u/docs)"},
        {"its own error", item, fsError(item.originalPath, make_error_code(Error::trashRestoreSourceKept)), en,
         "“report.txt” was not restored: it can't be removed from the Trash, so the copy made at its original "
         "location was removed again. (Original location: /home/u/docs)"},
        {"in Japanese", item, fsError(item.location, eacces), ja,
         "「report.txt」: " + localizedReason(eacces, ja) + "（元の場所: /home/u/docs）"},
        {"from the root", atRoot, fsError(atRoot.location, eacces), en,
         "“report.2.txt”: " + denied + " (Original location: /)"},
        {"a failure naming no path", item, fsError(Path(), eacces), en,
         "“report.txt”: " + denied + " (Original location: /home/u/docs)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TrashModel::failureMessage(c.item, *c.error, c.loc), c.expected);
    }
}

// Trashing writes the entry's .trashinfo before its file arrives in files/:
// a listing that falls between the two must still see the item once it lands.
TEST_F(TrashModelTest, AnItemWhoseFileArrivesAfterItsInfoIsShown)
{
    // Only the info file is written at first, in the trash info format, as trashing leaves it
    // midway.
    const Path trash = m_data / "share/Trash";
    fs::create_directories(trash / "files");
    fs::create_directories(trash / "info");
    std::ofstream(trash / "info/late.txt.trashinfo")
        << "[Trash Info]\nPath=" << (m_tree / "late.txt").native() << "\nDeletionDate=2026-01-02T03:04:05\n";
    TrashModel model;
    ASSERT_TRUE(settled(model));
    EXPECT_TRUE(model.isEmpty());
    // The file lands after the listing has settled, so it is the model's watching that must bring
    // it in.
    std::ofstream(trash / "files/late.txt") << "late";
    ASSERT_TRUE(waitUntil([&] { return model.items().size() == 1; }));
    EXPECT_EQ(model.items()[0].originalPath, m_tree / "late.txt");
}

// Entries as other programs or damaged disks leave them still show a name,
// a location and a date that is either real or said to be unknown.
TEST_F(TrashModelTest, RowsShowANameForEveryPathAndUnknownForBadDates)
{
    const Path trash = m_data / "share/Trash";
    // name is the entry in files/ and path the Path= value of its info file.
    const auto plant = [&](const std::string& name, const std::string& path, const std::string& date) {
        fs::create_directories(trash / "files");
        fs::create_directories(trash / "info");
        std::ofstream(trash / "files" / name) << "x";
        std::ofstream(trash / "info" / (name + ".trashinfo"))
            << "[Trash Info]\nPath=" << path << "\nDeletionDate=" << date << "\n";
    };
    // A root path, a trailing slash, and dot segments, with a usable date, a year far in the past,
    // and fields out of range.
    plant("root", "/", "2024-01-02T03:04:05");
    plant("slash", "/tmp/keep/folder/", "1823-01-02T03:04:05");
    plant("dots", "/tmp/keep/./a/../b.txt", "2024-13-45T99:99:99");
    TrashModel model;
    // Both conditions are needed, since the first listing may end before all three entries are
    // seen.
    ASSERT_TRUE(waitUntil([&] { return !model.isLoading() && model.items().size() == 3; }));
    TrashItemModel rows(&model);
    rows.setLocalization(Localization::english());
    std::map<QString, QStringList> shown;
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList texts;
        // These are the columns before TrashItemModel::size: the name, location and date texts
        // checked below.
        for (int column = 0; column < TrashItemModel::size; ++column)
            texts << rows.data(rows.index(row, column), Qt::DisplayRole).toString();
        // Keyed by the name in files/, which stays stable whatever name a row shows.
        shown[QString::fromStdString(lastComponent(model.items()[row].location))] = texts;
    }
    // "/" has no name of its own, so the files/ name stands in, at location "/".
    EXPECT_EQ(shown["root"].mid(0, 2), (QStringList{"root", "/"}));
    EXPECT_NE(shown["root"][2], "Unknown");
    // The trailing slash is ignored; the past year is shown as unknown, like the out-of-range date
    // below.
    EXPECT_EQ(shown["slash"], (QStringList{"folder", "/tmp/keep", "Unknown"}));
    // Dot segments are resolved: the path becomes /tmp/keep/b.txt.
    EXPECT_EQ(shown["dots"], (QStringList{"b.txt", "/tmp/keep", "Unknown"}));
}

// A change in the trash reaches the rows as removals and insertions, never a
// reset, and the rows end as a fresh model would show them.
TEST_F(TrashModelTest, RowsFollowChangesAsDeltas)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        Trash::moveToTrash(m_tree.file(name, name));
    TrashModel model;
    ASSERT_TRUE(waitUntil([&] { return !model.isLoading() && model.items().size() == 3; }));
    TrashItemModel rows(&model);
    // Fatal mode aborts at the first signal that disagrees with the rows.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
    const auto shownNames = [](const TrashItemModel& table) {
        std::multiset<QString> names;
        for (int row = 0; row < table.rowCount(); ++row)
            names.insert(table.data(table.index(row, TrashItemModel::name), Qt::DisplayRole).toString());
        return names;
    };

    // A trashing and a restore happen together, so one listing both adds and removes rows.
    Trash::moveToTrash(m_tree.file("d.txt", "d"));
    model.restore({itemFor(model, m_tree / "b.txt")}, ConflictResolution::skip);
    ASSERT_TRUE(waitUntil([&] { return shownNames(rows) == std::multiset<QString>{"a.txt", "c.txt", "d.txt"}; }));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(inserted.count(), 1);
    EXPECT_GE(removed.count(), 1);
    // A table built from scratch over the same model; the live rows must match it name for name.
    const TrashItemModel fresh(&model);
    EXPECT_EQ(shownNames(rows), shownNames(fresh));
}

// A trashed folder's row shows before the folder has been walked: its size
// cell is empty until its size follows as a change of that one column.
TEST_F(TrashModelTest, FolderRowsShowBeforeTheirSizes)
{
    Trash::moveToTrash(m_tree.file("note.txt", "1234567"));
    m_tree.file("album/a.jpg", std::string(100, 'a'));
    m_tree.file("album/deeper/b.jpg", std::string(20, 'b'));
    // The album holds 100 + 20 = 120 bytes in two levels.
    Trash::moveToTrash(m_tree / "album");
    TrashModel model;
    TrashItemModel rows(&model);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto cells = [&](const QString& name) {
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.data(rows.index(row, TrashItemModel::name), Qt::DisplayRole).toString() == name)
                return std::pair(rows.data(rows.index(row, TrashItemModel::size), Qt::DisplayRole).toString(),
                                 rows.data(rows.index(row, TrashItemModel::size), TrashItemModel::SortRole).toLongLong());
        return std::pair(QStringLiteral("no row"), qlonglong(-1));
    };
    std::vector<std::pair<QString, qlonglong>> albumSeen;
    std::vector<bool> loadingSeen;
    // Each itemsChanged records the album's size cell and whether the model was still loading at
    // that point.
    QObject::connect(&model, &TrashModel::itemsChanged, [&] {
        albumSeen.push_back(cells("album"));
        loadingSeen.push_back(model.isLoading());
    });
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(settled(model));

    // The first change, while still loading, shows the album with an empty cell and sort value 0.
    // The second, after the walk, shows 120.
    const std::vector<std::pair<QString, qlonglong>> expected{{QString(), 0}, {formatFileSize(120), 120}};
    EXPECT_EQ(albumSeen, expected);
    EXPECT_EQ(loadingSeen, (std::vector<bool>{true, false}));
    EXPECT_EQ(cells("note.txt"), std::pair(formatFileSize(7), qlonglong(7)));
    // The size arrives as exactly one dataChanged, both of whose ends lie in the size column.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().column(), TrashItemModel::size);
    EXPECT_EQ(changed[0][1].toModelIndex().column(), TrashItemModel::size);

    // Listed again, the same folder is not walked again: its size comes with the rows.
    albumSeen.clear();
    model.reload();
    ASSERT_TRUE(settled(model));
    // One itemsChanged, with the size already known from the earlier walk.
    EXPECT_EQ(albumSeen, (std::vector<std::pair<QString, qlonglong>>{{formatFileSize(120), 120}}));
}

// A file in the trash that changes size reaches its row's size cell, whether
// rows before or after it changed too.
TEST_F(TrashModelTest, SizeChangesReachTheirRows)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        Trash::moveToTrash(m_tree.file(name, "1"));
    TrashModel model;
    ASSERT_TRUE(settled(model));
    TrashItemModel rows(&model);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(rows.rowCount(), 3);
    struct Case {
        const char* name;
        std::vector<int> grown;  // the rows whose files grow
    };
    const Case cases[] = {
        {"an earlier row, the later ones not", {0}},
        {"a later row, the earlier ones not", {2}},
        {"the middle row alone", {1}},
        {"the first and the last", {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        std::map<QString, qlonglong> expected;
        for (int row : c.grown) {
            const Path stored = rows.item(row)->location;
            // Appending "grown" adds 5 bytes. Sizes add up across cases, so row 0, grown in the
            // first case and again in the last, changes both times.
            std::ofstream(stored, std::ios::app) << "grown";
            expected[rows.data(rows.index(row, TrashItemModel::name), Qt::DisplayRole).toString()] =
                static_cast<qlonglong>(fs::file_size(stored));
        }
        model.reload();
        ASSERT_TRUE(settled(model));
        ASSERT_EQ(rows.rowCount(), 3);
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QString name = rows.data(rows.index(row, TrashItemModel::name), Qt::DisplayRole).toString();
            if (!expected.contains(name))
                continue;
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(rows.data(rows.index(row, TrashItemModel::size), TrashItemModel::SortRole).toLongLong(),
                      expected[name]);
            // Some dataChanged range must span this row and the size column; a new sort value
            // alone would not refresh a view.
            const bool announced = std::any_of(changed.begin(), changed.end(), [&](const QList<QVariant>& args) {
                const QModelIndex from = args[0].toModelIndex(), to = args[1].toModelIndex();
                return from.row() <= row && row <= to.row() && from.column() <= TrashItemModel::size
                       && TrashItemModel::size <= to.column();
            });
            EXPECT_TRUE(announced) << "the view would keep showing the old size";
        }
    }
}

}  // namespace corvane

namespace corvane {

// What another trash tool put in the trash, here and on another mount, lists
// and restores; afterwards that tool no longer lists it either.
TEST_F(TrashModelTest, ItemsTrashedByAnotherToolOnAnyMountRestore)
{
    // system() returns nonzero when either trash-cli command is missing.
    if (std::system("command -v trash-put >/dev/null && command -v trash-list >/dev/null") != 0)
        GTEST_SKIP() << "trash-cli is not installed";
    // Its path is empty when no other file system is available, and then only the local file is
    // tested.
    const test::OtherFileSystemFolder mount(m_tree.root());
    std::vector<Path> originals{m_tree.file("local note.txt", "here")};
    if (!mount.path().empty()) {
        originals.push_back(mount.path() / "on mount.txt");
        std::ofstream(originals.back()) << "there";
    }
    for (const Path& original : originals)
        ASSERT_EQ(std::system(("trash-put '" + original.native() + "'").c_str()), 0);

    TrashModel model;
    // Waits until at least as many items show as were trashed, on the mount included.
    ASSERT_TRUE(waitUntil([&] { return model.items().size() >= originals.size(); }));
    std::vector<TrashModel::Item> ours;
    for (const Path& original : originals)
        ours.push_back(itemFor(model, original));
    QSignalSpy finished(&model, &TrashModel::finished);
    model.restore(ours, ConflictResolution::skip);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(model.errorMessage().has_value());
    for (const Path& original : originals) {
        EXPECT_TRUE(fs::exists(original)) << original;
        // grep -F matches the path as fixed text; a nonzero status means trash-list no longer
        // shows it.
        EXPECT_NE(std::system(("trash-list 2>/dev/null | grep -qF '" + original.native() + "'").c_str()), 0)
            << "still listed by trash-list: " << original;
    }
}

}  // namespace corvane
