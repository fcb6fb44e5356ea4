/*
 * Tests the text helpers built on a tab's state: SelectionSummary's total size,
 * QuickLookSelection's preview target, the window title, the status bar texts, the info sheet's
 * rows and formatCount's plurals. Most cases run in English and in Japanese, each under a
 * LocaleScope so dates and numbers follow that locale. fakeInfo stands in for the file system
 * where a test needs fixed dates; other tests read real items made in a TempTree. Tabs are read
 * only after their listing has settled.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QSignalSpy>

#include "app/models/settings/counted_text.h"
#include "app/models/support/async.h"
#include "app/models/workspace/summaries.h"
#include "support/locale_scope.h"
#include "support/temp_tree.h"

namespace corvane {

using test::LocaleScope;
using test::localTime;
using test::TempTree;
using test::waitUntil;

namespace {

// Pairs the locale name given to LocaleScope with the Localization whose texts are expected.
struct Language {
    const char* locale;
    Localization loc;
};

const Language english{"en_US", Localization::english()};
const Language japanese{"ja_JP", Localization::japanese()};

// Builds a FileItem whose name is the last path component; the size matters only for totals, and
// the remaining fields keep their defaults.
FileItem item(const Path& url, bool isDirectory, std::int64_t size = 0)
{
    return FileItem{url, lastComponent(url), isDirectory, size, {}, false};
}

// Returns false if the tab is still loading when waitUntil gives up, so callers assert on it
// rather than test a half-loaded listing.
bool settled(const TabModel& tab) { return waitUntil([&] { return !tab.isLoading(); }); }

// Details as a file system would give them, with fixed dates; folders report a
// size as well, which a title must not show.
std::optional<FileInfo> fakeInfo(const Path& url)
{
    const std::string name = lastComponent(url);
    // Names starting with "unreadable" give no details, so a title can show only the name and the
    // kind guessed from it.
    if (name.starts_with("unreadable"))
        return std::nullopt;
    FileInfo info;
    info.name = name;
    // A name without a dot counts as a folder, except "datafile", which stands for a file with no
    // extension; so "sub" and the temporary root are folders here.
    info.isDirectory = name.find('.') == std::string::npos && name != "datafile";
    // Files report 1,234,567 bytes, which is shown as "1.2 MB"; the 4096 reported for a folder
    // must never appear in a title.
    info.byteSize = info.isDirectory ? 4096 : 1'234'567;
    info.created = localTime(2026, 12, 5, 15, 4);
    info.modified = localTime(2027, 1, 9, 15, 4);
    return info;
}

}  // namespace

TEST(SummariesTest, TotalSizeAndPreviewURL)
{
    // The folder's 999 is left out: 1000 + 2000 gives 3000.
    const FileItemList items{item("/d/a", false, 1000), item("/d/sub", true, 999), item("/d/b", false, 2000)};
    EXPECT_EQ(SelectionSummary::totalSize(items), 3000);
    EXPECT_EQ(SelectionSummary::totalSize({}), 0);
    // A selection of folders alone totals 0, just like an empty selection.
    EXPECT_EQ(SelectionSummary::totalSize({item("/d/sub", true, 999)}), 0);

    // There is a preview only when exactly one url is selected and it is among the listed items;
    // two urls, an unlisted url or none give nullopt.
    EXPECT_EQ(QuickLookSelection::previewURL({"/d/a"}, items), std::optional<Path>("/d/a"));
    EXPECT_EQ(QuickLookSelection::previewURL({"/d/a", "/d/b"}, items), std::nullopt);
    EXPECT_EQ(QuickLookSelection::previewURL({"/d/gone"}, items), std::nullopt);
    EXPECT_EQ(QuickLookSelection::previewURL({}, items), std::nullopt);
}

TEST(SummariesTest, WindowTitleInBothLanguages)
{
    TempTree tree({"report.pdf", "a.txt", "b.txt", "datafile", "data.xyzq", "unreadable.pdf", "sub/"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    // The temporary root's name is not fixed, so the expected texts use the placeholder ROOT and
    // have it replaced in the loop.
    const std::string root = lastComponent(tree.root());

    struct Case {
        const char* name;
        std::vector<std::string> selected;
        const char* english;
        const char* japanese;
    };
    // An empty selection titles the folder itself. "data.xyzq" has an extension the code does not
    // know, so its kind is that extension in upper case; "unreadable.pdf" gets only its name and a
    // kind taken from the extension; three items give just a count.
    const Case cases[] = {
        {"folder", {}, "ROOT · Folder · Created Dec 5, 2026 · Modified Jan 9, 2027",
         "ROOT · フォルダ · 作成 2026年12月5日 · 更新 2027年1月9日"},
        {"file", {"report.pdf"}, "report.pdf · PDF document · 1.2 MB · Created Dec 5, 2026 · Modified Jan 9, 2027",
         "report.pdf · PDF ドキュメント · 1.2 MB · 作成 2026年12月5日 · 更新 2027年1月9日"},
        {"subfolder", {"sub"}, "sub · Folder · Created Dec 5, 2026 · Modified Jan 9, 2027",
         "sub · フォルダ · 作成 2026年12月5日 · 更新 2027年1月9日"},
        {"unknown type", {"datafile"}, "datafile · 1.2 MB · Created Dec 5, 2026 · Modified Jan 9, 2027",
         "datafile · 1.2 MB · 作成 2026年12月5日 · 更新 2027年1月9日"},
        {"unknown extension", {"data.xyzq"}, "data.xyzq · XYZQ · 1.2 MB · Created Dec 5, 2026 · Modified Jan 9, 2027",
         "data.xyzq · XYZQ · 1.2 MB · 作成 2026年12月5日 · 更新 2027年1月9日"},
        {"unreadable", {"unreadable.pdf"}, "unreadable.pdf · PDF document", "unreadable.pdf · PDF ドキュメント"},
        {"three", {"a.txt", "b.txt", "sub"}, "3 items selected", "3個の項目を選択"},
    };
    // The same tab and cases are used for both languages; only the locale and the expected column
    // change.
    for (const Language& language : {english, japanese}) {
        LocaleScope locale(language.locale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(language.locale) + " " + c.name);
            UrlSet selection;
            for (const auto& name : c.selected)
                selection.insert(tree / name);
            tab.setSelection(selection);
            // The locale selects which of the two expected strings is compared.
            QString expected = QString::fromUtf8(language.loc == english.loc ? c.english : c.japanese);
            expected.replace("ROOT", QString::fromStdString(root));
            EXPECT_EQ(WindowTitle::text(tab, language.loc, fakeInfo), expected);
        }
    }
}

TEST(SummariesTest, WindowTitleInTheColumnViewUsesTheColumnSelection)
{
    LocaleScope locale("en_US");
    TempTree tree({"sub/", "sub/inner.txt", "top.txt"});
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    tab.setSelection({tree / "top.txt"});
    // In the column view the title ignores the list selection (top.txt) and describes the folder
    // the columns focus on, at first the root.
    tab.setViewMode(ViewMode::column);
    const auto title = [&] { return WindowTitle::text(tab, Localization::english(), fakeInfo); };

    EXPECT_TRUE(title().startsWith(QString::fromStdString(lastComponent(tree.root())) + " · Folder"));
    tab.setColumnFocusDirectory(tree / "sub");
    EXPECT_TRUE(title().startsWith("sub · Folder"));
    tab.setColumnSelection({item(tree / "sub/inner.txt", false, 5)});
    // The size shown comes from fakeInfo's 1,234,567 bytes, not from the 5 stored in the selected
    // item.
    EXPECT_TRUE(title().startsWith("inner.txt · plain text document · 1.2 MB"));
    tab.setColumnSelection({item(tree / "sub", true), item(tree / "top.txt", false)});
    // A column selection of two items gives the count alone, as in the list view.
    EXPECT_EQ(title(), "2 items selected");
}

TEST(SummariesTest, KindFromTheRealFileSystem)
{
    LocaleScope locale("en_US");
    TempTree tree;
    tree.fileOfSize("notes.txt", 10);
    tree.file("Makefile");
    // No info function is passed here, so the title is built from the real file, whose size is
    // exactly 10 bytes.
    const QString title = WindowTitle::summary(tree / "notes.txt", false, Localization::english());
    EXPECT_TRUE(title.startsWith("notes.txt · plain text document · 10 bytes · ")) << title.toStdString();
    EXPECT_TRUE(title.contains("Modified ")) << title.toStdString();
    EXPECT_EQ(WindowTitle::kind(tree / "Makefile", false, Localization::english()), "Makefile build file");
    // A name that ends in a dot has an empty extension, which gives no kind at all.
    EXPECT_EQ(WindowTitle::kind(tree / "name.", false, Localization::english()), std::nullopt);
    EXPECT_EQ(WindowTitle::summary(tree / "gone.pdf", false, Localization::english()), "gone.pdf · PDF")
        << "a missing item has no type, only its extension";
}

TEST(SummariesTest, StatusBarTexts)
{
    // The root lists four items: folder, another, one and two.
    TempTree tree({"folder/", "another"});
    tree.fileOfSize("one", 1000);
    tree.fileOfSize("two", 2000);
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    // Free space is injected so the texts do not depend on the disk; 1,234,567 bytes is shown as
    // 1.2 MB.
    const auto noCapacity = [](const Path&) { return std::optional<std::int64_t>(); };
    const auto someCapacity = [](const Path&) { return std::optional<std::int64_t>(1'234'567); };

    struct Case {
        Language language;
        const char* items;
        const char* filtered;          // the filter selects its first match
        const char* filteredNoneSelected;
        const char* selected;
        const char* free;
    };
    const Case cases[] = {
        {english, "4 items", "1 selected · 1 kB total · 1 of 4 shown", "1 of 4 shown", "3 selected · 3 kB total",
         "1.2 MB free"},
        {japanese, "4 項目", "1 項目を選択 ・ 合計 1 KB ・ 4 項目中 1 項目を表示", "4 項目中 1 項目を表示",
         "3 項目を選択 ・ 合計 3 KB", "空き 1.2 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.locale);
        LocaleScope locale(c.language.locale);
        tab.setSelection({});
        EXPECT_EQ(StatusBarText::leading(tab, c.language.loc), QString::fromUtf8(c.items));
        // The filter "one" matches one item and selects it, so the text counts it as selected
        // (1000 bytes, "1 kB") and shows 1 of 4.
        tab.setFilterQuery("one");
        EXPECT_EQ(StatusBarText::leading(tab, c.language.loc), QString::fromUtf8(c.filtered));
        // Clearing the selection keeps the filter, so only the shown count remains.
        tab.setSelection({});
        EXPECT_EQ(StatusBarText::leading(tab, c.language.loc), QString::fromUtf8(c.filteredNoneSelected));
        tab.setFilterQuery({});
        // The folder adds nothing to the total: 1000 + 2000 gives "3 kB" for three selected items.
        tab.setSelection({tree / "one", tree / "two", tree / "folder"});
        EXPECT_EQ(StatusBarText::leading(tab, c.language.loc), QString::fromUtf8(c.selected));
        EXPECT_EQ(StatusBarText::freeText(tab, c.language.loc, someCapacity), QString::fromUtf8(c.free));
        // Unknown capacity gives no free-space text at all rather than a zero.
        EXPECT_EQ(StatusBarText::freeText(tab, c.language.loc, noCapacity), std::nullopt);
    }
    // Reads the real disk: an existing folder has a capacity, a missing path has none.
    EXPECT_TRUE(readAvailableCapacity(tree.root()).has_value());
    EXPECT_FALSE(readAvailableCapacity(tree / "missing").has_value());
}

// Back shows the folder's earlier listing at once; the status says it is not
// current until the folder has been listed again.
TEST(SummariesTest, StatusBarSaysWhenTheListingShownIsAnEarlierOne)
{
    // "here" holds one item, so its earlier listing reads "1 item".
    TempTree tree({"here/", "here/old", "there/"});
    TabModel tab(tree / "here", false);
    ASSERT_TRUE(settled(tab));
    tab.navigate(tree / "there");
    ASSERT_TRUE(settled(tab));
    // Back shows the cached listing of "here" at once while the folder is listed again.
    tab.goBack();
    ASSERT_TRUE(tab.showsEarlierListing());
    EXPECT_EQ(StatusBarText::leading(tab, english.loc), u"1 item · Earlier listing, not current");
    EXPECT_EQ(StatusBarText::leading(tab, japanese.loc), u"1 項目 ・ 以前の一覧（最新ではありません）");
    // Once the new listing is in, the note about an earlier listing goes away.
    ASSERT_TRUE(settled(tab));
    EXPECT_EQ(StatusBarText::leading(tab, english.loc), u"1 item");
}

// A folder's size is not known to the listing: a selection of folders alone
// says how many, never "0 bytes".
TEST(SummariesTest, StatusBarShowsNoTotalForFoldersAlone)
{
    TempTree tree({"folder/", "other/"});
    tree.fileOfSize("one", 1000);
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));
    struct Case {
        Language language;
        UrlSet selection;
        const char* shown;
    };
    // The selection's total comes only from files: folders alone give a plain count, and with the
    // 1000-byte file mixed in, "1 kB total" appears.
    const Case cases[] = {
        {english, {tree / "folder"}, "1 selected"},
        {english, {tree / "folder", tree / "other"}, "2 selected"},
        {japanese, {tree / "folder", tree / "other"}, "2 項目を選択"},
        {english, {tree / "folder", tree / "one"}, "2 selected · 1 kB total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        LocaleScope locale(c.language.locale);
        tab.setSelection(c.selection);
        EXPECT_EQ(StatusBarText::leading(tab, c.language.loc), QString::fromUtf8(c.shown));
    }
}

TEST(SummariesTest, InfoSheetRows)
{
    LocaleScope locale("en_US");
    // Every plain file here is 2000 bytes ("2 kB") with one fixed modification date; only its name
    // and optional mode bits vary.
    const auto file = [](std::string name, std::optional<int> permissions) {
        FileInfo info;
        info.name = std::move(name);
        info.byteSize = 2000;
        info.modified = localTime(2026, 12, 5, 15, 4);
        info.posixPermissions = permissions;
        return info;
    };
    auto linked = [](FileInfo info, Path target) {
        info.linkTarget = std::move(target);
        return info;
    };
    // A link as FileSystemService::info reads it: its target's kind.
    auto folderLink = [&] {
        // The link's target is its own data; the kind row should then name the target's kind.
        FileInfo info = linked(file("shared", std::nullopt), "../shared");
        info.isSymbolicLink = true;
        info.isDirectory = true;
        // With no byte size known, the size row reads "Calculating…".
        info.byteSize.reset();
        return info;
    };
    using Rows = std::vector<InfoSheetModel::Row>;
    struct Case {
        const char* name;
        FileInfo info;
        Rows rows;
    };
    // A permissions row appears only when mode bits are known, written in octal. "a.tar.gz" takes
    // its kind from the last extension, while ".profile" counts as a name without an extension and
    // gets an em dash.
    const Case cases[] = {
        {"symbolic link", linked(file("latest.pdf", 0644), "../reports/report.pdf"),
         Rows{{L10nKey::infoKind, "Symbolic Link to PDF"},
              {L10nKey::infoLinkTarget, "../reports/report.pdf"},
              {L10nKey::infoSize, "2 kB"},
              {L10nKey::infoModified, "Dec 5, 2026 3:04 PM"},
              {L10nKey::infoPermissions, "644"}}},
        {"symbolic link without an extension", linked(file("latest", std::nullopt), "/srv/reports/latest"),
         Rows{{L10nKey::infoKind, "Symbolic Link"},
              {L10nKey::infoLinkTarget, "/srv/reports/latest"},
              {L10nKey::infoSize, "2 kB"},
              {L10nKey::infoModified, "Dec 5, 2026 3:04 PM"}}},
        {"symbolic link to a folder", folderLink(),
         Rows{{L10nKey::infoKind, "Symbolic Link to Folder"},
              {L10nKey::infoLinkTarget, "../shared"},
              {L10nKey::infoSize, "Calculating\u2026"},
              {L10nKey::infoModified, "Dec 5, 2026 3:04 PM"}}},
        {"pdf", file("report.pdf", 0644),
         Rows{{L10nKey::infoKind, "PDF"},
              {L10nKey::infoSize, "2 kB"},
              {L10nKey::infoModified, "Dec 5, 2026 3:04 PM"},
              {L10nKey::infoPermissions, "644"}}},
        {"no extension", file("README", std::nullopt),
         Rows{{L10nKey::infoKind, "\u2014"}, {L10nKey::infoSize, "2 kB"}, {L10nKey::infoModified, "Dec 5, 2026 3:04 PM"}}},
        {"hidden name", file(".profile", 0755),
         Rows{{L10nKey::infoKind, "\u2014"},
              {L10nKey::infoSize, "2 kB"},
              {L10nKey::infoModified, "Dec 5, 2026 3:04 PM"},
              {L10nKey::infoPermissions, "755"}}},
        {"last dot", file("a.tar.gz", 0600),
         Rows{{L10nKey::infoKind, "GZ"},
              {L10nKey::infoSize, "2 kB"},
              {L10nKey::infoModified, "Dec 5, 2026 3:04 PM"},
              {L10nKey::infoPermissions, "600"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The title is the item's name and the rows follow the table's order exactly.
        InfoSheetModel sheet("/x/" + c.info.name, c.info, Localization::english());
        EXPECT_EQ(sheet.title(), QString::fromStdString(c.info.name));
        EXPECT_EQ(sheet.rows(), c.rows);
    }

    // Without any details the sheet keeps a title from the path and shows no rows.
    InfoSheetModel unreadable("/x/gone.txt", std::nullopt, Localization::english());
    EXPECT_EQ(unreadable.title(), "gone.txt");
    EXPECT_TRUE(unreadable.rows().empty());
}

TEST(SummariesTest, InfoSheetOfAFolderCalculatesItsSizeInTheBackground)
{
    TempTree tree;
    // The size is summed over the tree, nested files included: 1000 + 2000 gives 3000.
    tree.fileOfSize("folder/a", 1000);
    tree.fileOfSize("folder/sub/b", 2000);
    const std::optional<FileInfo> info = readFileInfo(tree / "folder");
    ASSERT_TRUE(info.has_value());
    for (const Language& language : {english, japanese}) {
        SCOPED_TRACE(language.locale);
        LocaleScope locale(language.locale);
        InfoSheetModel sheet(tree / "folder", info, language.loc);
        QSignalSpy changed(&sheet, &InfoSheetModel::rowsChanged);
        // Right after construction the rows show the folder kind and a size placeholder, since the
        // walk runs in the background.
        ASSERT_GE(sheet.rows().size(), 2u);
        EXPECT_EQ(sheet.rows()[0].value, language.loc.text(L10nKey::infoFolder));
        EXPECT_EQ(sheet.rows()[1].value, language.loc.text(L10nKey::calculating));
        // rowsChanged fires when the walk finishes; the test allows it up to 5 seconds.
        ASSERT_TRUE(changed.wait(5000));
        EXPECT_EQ(sheet.folderSize(), 3000);
        // The same 3000 bytes are written "3 kB" in English and "3 KB" in Japanese.
        EXPECT_EQ(sheet.rows()[1].value, language.loc == english.loc ? "3 kB" : "3 KB");
    }

}

TEST(SummariesTest, ClosingTheInfoSheetStopsTheFolderWalk)
{
    std::atomic<bool> sawCancel = false;
    // The injected walk waits until the cancel flag is raised, giving up after 5 seconds, and
    // records whether it saw the flag.
    const auto endlessWalk = [&sawCancel](const Path&, const std::atomic<bool>* cancel) -> std::int64_t {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!cancel->load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = cancel->load();
        return 0;
    };
    FileInfo folder;
    folder.name = "big";
    folder.isDirectory = true;
    auto* sheet = new InfoSheetModel("/x/big", folder, Localization::english(), endlessWalk);
    // Deleting the sheet at once must raise the walk's cancel flag; waiting for the pool to go
    // idle lets the walk return before sawCancel is checked.
    delete sheet;
    WorkPool::shared().waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawCancel);

    // A path that does not exist gives no file details.
    EXPECT_FALSE(readFileInfo("/no/such/item").has_value());
}

TEST(SummariesTest, CountsOfOneAreSingularInEnglish)
{
    TempTree tree;
    tree.fileOfSize("only", 1);
    TabModel tab(tree.root(), false);
    ASSERT_TRUE(settled(tab));

    struct Case {
        Language language;
        const char* items;
        const char* selected;
        const char* trashOne;
        const char* trashTwo;
    };
    // The Japanese case has no separate selected text and skips that check, since its wording has
    // no singular form.
    const Case cases[] = {
        {english, "1 item", "1 selected · 1 byte total", "Move 1 item to Trash?", "Move 2 items to Trash?"},
        {japanese, "1 項目", nullptr, "1 項目をゴミ箱に入れますか？", "2 項目をゴミ箱に入れますか？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language.locale);
        LocaleScope locale(c.language.locale);
        tab.setSelection({});
        EXPECT_EQ(StatusBarText::leading(tab, c.language.loc), QString::fromUtf8(c.items));
        if (c.selected) {
            tab.setSelection({tree / "only"});
            EXPECT_EQ(StatusBarText::leading(tab, c.language.loc), QString::fromUtf8(c.selected));
        }
        EXPECT_EQ(formatCount(c.language.loc, L10nKey::trashConfirmFormat, 1), QString::fromUtf8(c.trashOne));
        EXPECT_EQ(formatCount(c.language.loc, L10nKey::trashConfirmFormat, 2), QString::fromUtf8(c.trashTwo));
    }
    // Zero, negative and large counts stay plural.
    const Localization& en = Localization::english();
    // Only a count of exactly 1 picks the singular wording; 0, -1 and 11 keep the plural.
    EXPECT_EQ(formatCount(en, L10nKey::itemCountFormat, 0), u"0 items");
    EXPECT_EQ(formatCount(en, L10nKey::itemCountFormat, -1), u"-1 items");
    EXPECT_EQ(formatCount(en, L10nKey::itemCountFormat, 11), u"11 items");
    EXPECT_EQ(formatCount(en, L10nKey::itemsSelectedFormat, 1), u"1 item selected");
    // A pattern without a singular form is used as it is.
    EXPECT_EQ(formatCount(en, L10nKey::selectionSummaryFormat, 1, QStringLiteral("5 kB")), u"1 selected · 5 kB total");
}

}  // namespace corvane
