/*
 * Checks that the error texts shown by the models come in the chosen language.
 * localizedErrorMessage is tried on the app's own Error codes and on system error codes, with
 * exact English and Japanese texts, and on how the item is named in them: the last component, a
 * relative path kept whole, or the destination for a taken name. Bytes that are not UTF-8 and
 * invisible characters are shown in a visible form. A live run shows that switching the
 * AppSettings language through LocalizationProvider changes the text of running commands' errors
 * without a restart.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QSettings>
#include <QTemporaryDir>

#include "app/models/actions/new_item_controller.h"
#include "app/models/actions/pane_actions.h"
#include "app/models/settings/app_settings.h"
#include "app/models/settings/error_messages.h"
#include "app/models/settings/localization_provider.h"
#include "app/models/workspace/pane_model.h"
#include "app/models/workspace/tab_model.h"
#include "app/models/workspace/undo_coordinator.h"
#include "app/models/workspace/workspace_model.h"
#include "support/questions.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

namespace corvane {

using test::TempTree;
using test::waitUntil;
namespace fs = std::filesystem;

namespace {

// Sets the language of the models' messages for one scope.
class MessageLanguage {
public:
    // m_saved is set before this body runs, so the previous localization is saved before it is
    // replaced and comes back in the destructor.
    explicit MessageLanguage(const Localization& loc) { setMessageLocalization(loc); }
    ~MessageLanguage() { setMessageLocalization(m_saved); }

private:
    Localization m_saved = messageLocalization();
};

// Wraps an Error code in a filesystem_error whose own wording must never show in a localized text.
fs::filesystem_error own(Error code, const Path& p1, const Path& p2 = {})
{
    return fs::filesystem_error("internal wording", p1, p2, make_error_code(code));
}

}  // namespace

TEST(ErrorMessagesTest, EveryOwnErrorNamesTheItemInBothLanguages)
{
    const Error codes[] = {
        Error::fileReadCorruptFile,   Error::fileWriteUnknown,      Error::fileWriteFileExists,
        Error::fileWriteInvalidFileName, Error::folderIntoItself,   Error::replaceContainingFolder,
        Error::archiveEncrypted,      Error::notEnoughSpace,        Error::trashRefusedProtected,
        Error::trashRefusedHoldsTrash,
    };
    for (Error code : codes) {
        SCOPED_TRACE(static_cast<int>(code));
        // A refused name is the name as typed, not a path.
        const Path item = code == Error::fileWriteInvalidFileName ? "写真.zip" : "/home/u/写真.zip";
        const auto error = own(code, item, "/home/u/写真.zip/inner");
        // The core's English wording, used to check that Japanese does not fall back to it.
        const QString english = make_error_code(code).message().c_str();
        const QString en = localizedErrorMessage(error, Localization::english());
        const QString ja = localizedErrorMessage(error, Localization::japanese());
        // English quotes the item in curly quotes, Japanese in corner brackets; for a full path
        // only its last component is named.
        EXPECT_TRUE(en.contains(u"“写真.zip”")) << en.toStdString();
        EXPECT_TRUE(ja.contains(u"「写真.zip」")) << ja.toStdString();
        EXPECT_NE(ja, en);
        EXPECT_FALSE(ja.contains(english)) << "Japanese falls back to the core's English";
        // No English sentence slipped into the Japanese text.
        EXPECT_FALSE(ja.contains(QStringLiteral(" the "))) << ja.toStdString();
        EXPECT_FALSE(ja.contains(QStringLiteral("internal wording")));
    }
}

TEST(ErrorMessagesTest, ExactTextsAndHowItemsAreNamed)
{
    const Localization& en = Localization::english();
    const Localization& ja = Localization::japanese();
    struct Case {
        const char* name;
        fs::filesystem_error error;
        const char* english;
        const char* japanese;
    };
    // The cases fix how items are named: own errors use the last component, except a refused name
    // shown whole and copyDiffers naming both full paths. System errors use the last component of
    // an absolute path, keep a relative path whole, and for file_exists name the destination.
    // Undecodable bytes become U+FFFD, a direction override shows as <U+202E>, a newline as the
    // line-feed symbol, a component that is only a space as the open-box sign, and a path holding
    // right-to-left text is wrapped in isolate marks.
    const Case cases[] = {
        {"into itself", own(Error::folderIntoItself, "/data/photos", "/data/photos/2019"),
         "“photos” can't be copied or moved into itself or into a folder inside it.",
         "「photos」を、それ自身やその中のフォルダにコピーまたは移動することはできません。"},
        {"name refused, shown whole", own(Error::fileWriteInvalidFileName, "a/b"),
         "“a/b” can't be used as a name. A name can't be empty, “.” or “..”, or contain “/”.",
         "「a/b」は名前として使えません。空の名前、「.」「..」、および「/」を含む名前は使えません。"},
        {"replacing the folder that holds the item", own(Error::replaceContainingFolder, "/x/dir", "/x/dir/a"),
         "“dir” can't be replaced by “a”, which is inside “dir”.",
         "「dir」の中にある「a」で、「dir」を置き換えることはできません。"},
        {"a copy that reads back differently, both named in full", own(Error::copyDiffers, "/src/a.txt", "/mnt/b/a.txt"),
         "The copy “/mnt/b/a.txt” read back differently from its original “/src/a.txt”, so it was not kept.",
         "コピー「/mnt/b/a.txt」を読み戻した内容が元の「/src/a.txt」と異なるため、コピーを残しませんでした。"},
        {"an original written while it was copied", own(Error::copySourceChanged, "/src/log.txt", "/mnt/b/log.txt"),
         "“log.txt” changed while it was being copied, so its copy was not kept.",
         "「log.txt」はコピー中に変更されたため、コピーを残しませんでした。"},
        {"a renamed item whose name another item took", own(Error::renamedItemReplaced, "/home/u/pictures"),
         "“pictures” is no longer the item that was renamed, so undo left it as it is.",
         "「pictures」は名前を変更した項目ではなくなっているため、取り消しではそのままにしました。"},
        {"system error, last component",
         fs::filesystem_error("open", "/srv/docs/f5", std::make_error_code(std::errc::permission_denied)),
         "“f5”: Permission denied", "「f5」: アクセス権がありません"},
        {"system error, a path inside the item copied is kept",
         fs::filesystem_error("open", "docs/2019/f5", std::make_error_code(std::errc::no_space_on_device)),
         "“docs/2019/f5”: No space left on device", "「docs/2019/f5」: ディスクの空き容量が足りません"},
        {"system error without a path",
         fs::filesystem_error("open", std::make_error_code(std::errc::read_only_file_system)),
         "Read-only file system", "読み取り専用のファイルシステムです"},
        {"a taken name is the destination's",
         fs::filesystem_error("cannot move", "/x/b.txt", "/x/c.txt", std::make_error_code(std::errc::file_exists)),
         "“c.txt”: File exists", "「c.txt」: 同じ名前の項目がすでにあります"},
        {"name that is not UTF-8", fs::filesystem_error("open", "/x/caf\xe9", std::make_error_code(std::errc::file_exists)),
         "“caf\uFFFD”: File exists", "「caf\uFFFD」: 同じ名前の項目がすでにあります"},
        {"hidden characters shown", fs::filesystem_error("open", "/x/in\u202Efdp.exe\n", std::make_error_code(std::errc::file_exists)),
         "“in<U+202E>fdp.exe\u240A”: File exists", "「in<U+202E>fdp.exe\u240A」: 同じ名前の項目がすでにあります"},
        {"a path inside the item, component by component",
         fs::filesystem_error("open", "docs/ /\u05D0.txt", std::make_error_code(std::errc::file_exists)),
         "“\u2066docs/\u2423/\u05D0.txt\u2069”: File exists", "「\u2066docs/\u2423/\u05D0.txt\u2069」: 同じ名前の項目がすでにあります"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(localizedErrorMessage(c.error, en), QString::fromUtf8(c.english));
        EXPECT_EQ(localizedErrorMessage(c.error, ja), QString::fromUtf8(c.japanese));
    }
    // A reason the table does not know is the system's own wording.
    EXPECT_EQ(localizedReason(std::make_error_code(std::errc::bad_address), ja),
              QString::fromLocal8Bit(std::make_error_code(std::errc::bad_address).message()));
    // An error that is not a filesystem error passes its own text through.
    EXPECT_EQ(localizedErrorMessage(std::runtime_error("plain"), ja), u"plain");
}

TEST(ErrorMessagesTest, EntriesInsideAnItemAndMissingSpaceAreSpelledOut)
{
    const std::filesystem::filesystem_error denied("copy", Path("/src/project/docs/2019/f5"),
                                                   std::make_error_code(std::errc::permission_denied));
    // The entry error names the path inside the item copied instead of the full source path.
    const ItemEntryError entry(denied, "project/docs/2019/f5");
    EXPECT_TRUE(localizedErrorMessage(entry, Localization::english()).startsWith(QStringLiteral("“project/docs/2019/f5”")))
        << localizedErrorMessage(entry, Localization::english()).toStdString();

    // The two byte counts appear as "2 GB" and "8 MB", in decimal units, with the archive named.
    const NotEnoughSpaceError space("extract", Path("/data/big.zip"), 2'000'000'000, 8'000'000);
    const QString english = localizedErrorMessage(space, Localization::english());
    EXPECT_TRUE(english.contains("2 GB") && english.contains("8 MB") && english.contains("big.zip"))
        << english.toStdString();
    const QString japanese = localizedErrorMessage(space, Localization::japanese());
    EXPECT_TRUE(japanese.contains("2 GB") && japanese.contains(QStringLiteral("空き"))) << japanese.toStdString();
}

TEST(ErrorMessagesTest, CommandsReportInTheChosenLanguage)
{
    TempTree tree({"dir/", "dir/sub/", "dir/a"});
    TempTree trashHome;
    // Sends the trash into a temporary folder so no command reaches the user's own.
    test::ScopedEnv env{"XDG_DATA_HOME", trashHome.root().native()};
    // Keeps the current message language so it comes back at the end, since the provider changes
    // it for the whole process.
    const MessageLanguage restore(messageLocalization());
    QTemporaryDir settingsDir;
    QSettings store(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
    AppSettings settings(store);
    settings.setLanguage(AppLanguage::english);
    // The provider follows the setting; "en-US" is the system's language list it is given.
    LocalizationProvider provider(settings, {QStringLiteral("en-US")});

    WorkspaceModel workspace(false);
    PaneActions actions(&workspace, workspace.panes()[0], nullptr);
    NewItemController newItems(workspace.panes()[0], workspace.undo());
    TabModel* tab = workspace.panes()[0]->activeTab();
    tab->navigate(tree / "dir");
    // The listing of dir holds sub and a.
    ASSERT_TRUE(waitUntil([&] { return tab->items().size() == 2; }));

    // The setting switches the models' messages too, without restart.
    settings.setLanguage(AppLanguage::japanese);

    // Copying dir into its own subfolder fails and is posted as an item error question.
    actions.requestTransfer(actions.fileItems({tree / "dir"}), tree / "dir" / "sub", TransferOperation::copy);
    const auto failed = [&] { return test::openQuestion(*workspace.questions(), QuestionKind::itemError); };
    ASSERT_TRUE(waitUntil([&] { return failed().has_value(); }));
    EXPECT_EQ(failed()->message,
              QString::fromUtf8("「dir」を、それ自身やその中のフォルダにコピーまたは移動することはできません。"));
    // Cancelling closes the question so it does not stay open.
    test::answerItemError(*workspace.questions(), ErrorAnswer::cancel);

    // ".." is a refused name, so creating the folder fails with the Japanese text.
    newItems.setNewFolderName(QStringLiteral(".."));
    newItems.createFolder();
    ASSERT_TRUE(waitUntil([&] { return newItems.errorMessage().has_value(); }));
    EXPECT_TRUE(newItems.errorMessage()->startsWith(QString::fromUtf8("「..」は名前として使えません。")))
        << newItems.errorMessage()->toStdString();

    // A listing that fails says why in Japanese as well.
    ::chmod((tree / "dir" / "sub").c_str(), 0);
    tab->navigate(tree / "dir" / "sub");
    // Root passes permission bits, so the denial is expected only for other users.
    const bool denied = ::geteuid() != 0;
    // Waits for the listing to end before permissions are restored, so the tree can be removed
    // afterwards.
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading(); }));
    ::chmod((tree / "dir" / "sub").c_str(), 0755);
    if (denied) {
        ASSERT_TRUE(tab->loadError().has_value());
        EXPECT_EQ(*tab->loadError(), QString::fromUtf8("「sub」: アクセス権がありません"));
    }

    settings.setLanguage(AppLanguage::english);
    // Switching back is expected to change the models' message language at once.
    EXPECT_EQ(messageLocalization().language(), AppLanguage::english);
}

}  // namespace corvane
