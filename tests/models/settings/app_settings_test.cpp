/*
 * Checks AppSettings against a QSettings store on a temporary file: what loading makes of missing,
 * out-of-range or wrongly typed values, that each setter writes every key back and signals only a
 * real change, and how the interface font is chosen. A second fixture checks preferencesAt, which
 * opens the store on a path and is expected to refuse a FIFO, a link to a device and an oversized
 * file. For those it gives an empty store that still keeps assigned values and leaves the file as
 * it was found.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/models/settings/app_settings.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

// A preferences store on a temporary file; never the user's real one.
class AppSettingsTest : public ::testing::Test {
protected:
    // The store's file inside the fixture's own temporary folder.
    QString path() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }
    QSettings& store() { return m_store; }

    // Syncs at once so the text on disk, and any AppSettings built afterwards, see the value.
    void write(const QString& key, const QVariant& value)
    {
        m_store.setValue(key, value);
        m_store.sync();
    }

    // What is on disk, key → raw text, read without QSettings (which shares
    // one in-memory copy per file within a process).
    std::map<QString, QString> onDisk() const
    {
        // Reads the raw file so the checks see what was written, not what QSettings holds in
        // memory.
        QFile file(path());
        std::map<QString, QString> values;
        // A file not yet written gives an empty map, as on a fresh store.
        if (!file.open(QIODevice::ReadOnly))
            return values;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Splitting at the first '=' keeps any later '=' in the value; "fontSize=13" gives key
            // "fontSize" and value "13", while a header like "[General]" has no '=' and is
            // skipped.
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
        }
        return values;
    }

private:
    // Declared before m_store so the folder exists when m_store's initializer calls path(), and is
    // removed only after m_store is destroyed.
    QTemporaryDir m_dir;
    QSettings m_store{path(), QSettings::IniFormat};
};

}  // namespace

TEST_F(AppSettingsTest, FreshStoreGivesDefaults)
{
    AppSettings settings(store());
    EXPECT_FALSE(settings.monospacedFontName().has_value());
    EXPECT_EQ(settings.fontSize(), 13);
    EXPECT_EQ(settings.language(), AppLanguage::system);
    EXPECT_FALSE(settings.showHidden());
    EXPECT_TRUE(settings.confirmBeforeTrash());
    EXPECT_FALSE(settings.floatOnTop());
    EXPECT_EQ(settings.paneSplitFraction(), 0.5);
    EXPECT_FALSE(settings.rightPaneHidden());
    // Reading the defaults must not put them in the file.
    EXPECT_TRUE(onDisk().empty()) << "loading writes nothing";
}

TEST_F(AppSettingsTest, LoadRules)
{
    // One stored key and value, and a predicate on the AppSettings loaded from it.
    struct Case {
        const char* name;
        QString key;
        QVariant stored;
        std::function<bool(const AppSettings&)> holds;
    };
    // The cases set the rules: a font size that is no number, zero, negative, infinite or NaN
    // gives 13, and finite ones are rounded and held to 10 to 20, so 32, 10000 and 1e308 give 20
    // and 3 or 1e-300 give 10. A split must lie strictly between 0 and 1, else 0.5. Unparsable
    // booleans keep their default. Only lowercase "en" and "ja" are languages. Icon sizes fall to
    // a step (100 gives 96) and stop at 256. A thumbnail limit of 0 becomes 1.
    const std::vector<Case> cases = {
        {"zero size", "fontSize", 0, [](auto& s) { return s.fontSize() == 13; }},
        {"negative size", "fontSize", -4.5, [](auto& s) { return s.fontSize() == 13; }},
        {"size not a number", "fontSize", "big", [](auto& s) { return s.fontSize() == 13; }},
        {"size in range", "fontSize", 17, [](auto& s) { return s.fontSize() == 17; }},
        {"size above the stepper", "fontSize", 32, [](auto& s) { return s.fontSize() == 20; }},
        {"huge size", "fontSize", 10000, [](auto& s) { return s.fontSize() == 20; }},
        {"largest double as size", "fontSize", "1e308", [](auto& s) { return s.fontSize() == 20; }},
        {"infinite size", "fontSize", "inf", [](auto& s) { return s.fontSize() == 13; }},
        {"size not a number value", "fontSize", "nan", [](auto& s) { return s.fontSize() == 13; }},
        {"size below the stepper", "fontSize", 3, [](auto& s) { return s.fontSize() == 10; }},
        {"tiny size", "fontSize", 1e-300, [](auto& s) { return s.fontSize() == 10; }},
        {"fractional size", "fontSize", 11.6, [](auto& s) { return s.fontSize() == 12; }},
        {"zero split", "paneSplitFraction", 0, [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"negative split", "paneSplitFraction", -0.2, [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"split", "paneSplitFraction", 0.3, [](auto& s) { return s.paneSplitFraction() == 0.3; }},
        {"split of 1", "paneSplitFraction", 1, [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"split above 1", "paneSplitFraction", 1.7, [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"huge split", "paneSplitFraction", "1e308", [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"split not a number", "paneSplitFraction", "nan", [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"split as text", "paneSplitFraction", "wide", [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"confirm false", "confirmBeforeTrash", false, [](auto& s) { return !s.confirmBeforeTrash(); }},
        {"confirm garbage", "confirmBeforeTrash", "maybe", [](auto& s) { return s.confirmBeforeTrash(); }},
        {"hidden true", "showHidden", true, [](auto& s) { return s.showHidden(); }},
        {"hidden garbage", "showHidden", "maybe", [](auto& s) { return !s.showHidden(); }},
        {"float true", "floatOnTop", true, [](auto& s) { return s.floatOnTop(); }},
        {"right pane hidden", "rightPaneHidden", true, [](auto& s) { return s.rightPaneHidden(); }},
        {"french", "language", "fr", [](auto& s) { return s.language() == AppLanguage::system; }},
        {"japanese", "language", "ja", [](auto& s) { return s.language() == AppLanguage::japanese; }},
        {"english", "language", "en", [](auto& s) { return s.language() == AppLanguage::english; }},
        {"language case matters", "language", "JA", [](auto& s) { return s.language() == AppLanguage::system; }},
        {"icon size", "iconSize", 128, [](auto& s) { return s.iconSize() == 128; }},
        {"icon size between steps", "iconSize", 100, [](auto& s) { return s.iconSize() == 96; }},
        {"icon size too large", "iconSize", 5000, [](auto& s) { return s.iconSize() == 256; }},
        {"icon size as text", "iconSize", "big", [](auto& s) { return s.iconSize() == 96; }},
        {"remote thumbnails", "thumbnailRemoteFiles", true, [](auto& s) { return s.thumbnailRemoteFiles(); }},
        {"thumbnail limit", "thumbnailMaxFileMB", 20, [](auto& s) { return s.thumbnailMaxFileMB() == 20; }},
        {"thumbnail limit zero", "thumbnailMaxFileMB", 0, [](auto& s) { return s.thumbnailMaxFileMB() == 1; }},
        {"thumbnail limit garbage", "thumbnailMaxFileMB", "x", [](auto& s) { return s.thumbnailMaxFileMB() == 100; }},
        {"verify copies", "verifyCopies", true, [](auto& s) { return s.verifyCopies(); }},
        {"verify copies garbage", "verifyCopies", "maybe", [](auto& s) { return !s.verifyCopies(); }},
        {"font name", "monospacedFontName", "Some Mono",
         [](auto& s) { return s.monospacedFontName() == QStringLiteral("Some Mono"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case loads with only its own key, with nothing left over from the case
        // before.
        store().clear();
        write(c.key, c.stored);
        // A new AppSettings per case, so loading runs on the store as it now stands.
        AppSettings settings(store());
        EXPECT_TRUE(c.holds(settings));
    }
}

TEST_F(AppSettingsTest, EveryAssignmentRewritesAllKeysAndNotifiesOnlyOnChange)
{
    // Three odd values: a size of 0, the unknown language "fr", and a font name that is not
    // installed.
    write("fontSize", 0);
    write("language", "fr");
    write("monospacedFontName", "Gone Mono");
    AppSettings settings(store());
    QSignalSpy hiddenSpy(&settings, &AppSettings::showHiddenChanged);

    settings.setShowHidden(false);  // the current value: stored, not announced
    EXPECT_EQ(hiddenSpy.count(), 0);
    // All twelve keys are written at once, with loaded values replacing what was stored: 13 for
    // the size of 0 and "system" for "fr"; the font name is kept although the font is missing.
    const std::map<QString, QString> expected = {
        {"monospacedFontName", "Gone Mono"}, {"fontSize", "13"},           {"language", "system"},
        {"showHidden", "false"},             {"confirmBeforeTrash", "true"}, {"floatOnTop", "false"},
        {"paneSplitFraction", "0.5"},        {"rightPaneHidden", "false"},  {"iconSize", "96"},
        {"thumbnailRemoteFiles", "false"},   {"thumbnailMaxFileMB", "100"},  {"verifyCopies", "false"},
    };
    EXPECT_EQ(onDisk(), expected);

    settings.setShowHidden(true);
    EXPECT_EQ(hiddenSpy.count(), 1);
    EXPECT_EQ(onDisk().at("showHidden"), "true");

    // Clearing the font name removes its key rather than storing an empty one, leaving eleven.
    settings.setMonospacedFontName(std::nullopt);
    EXPECT_FALSE(onDisk().contains("monospacedFontName"));
    EXPECT_EQ(onDisk().size(), 11u);
}

TEST_F(AppSettingsTest, AssignedValuesLoadBack)
{
    {
        AppSettings settings(store());
        settings.setMonospacedFontName(QStringLiteral("Some Mono"));
        settings.setFontSize(17);
        settings.setLanguage(AppLanguage::japanese);
        settings.setConfirmBeforeTrash(false);
        settings.setFloatOnTop(true);
        settings.setPaneSplitFraction(0.25);
        settings.setRightPaneHidden(true);
        settings.setIconSize(192);
        settings.setThumbnailRemoteFiles(true);
        settings.setThumbnailMaxFileMB(7);
        settings.setVerifyCopies(true);
    }
    // A new QSettings on the same path, so the values come back through a second store.
    QSettings reopened(path(), QSettings::IniFormat);
    AppSettings settings(reopened);
    EXPECT_EQ(settings.monospacedFontName(), QStringLiteral("Some Mono"));
    EXPECT_EQ(settings.fontSize(), 17);
    EXPECT_EQ(settings.language(), AppLanguage::japanese);
    EXPECT_FALSE(settings.confirmBeforeTrash());
    EXPECT_TRUE(settings.floatOnTop());
    EXPECT_EQ(settings.paneSplitFraction(), 0.25);
    EXPECT_TRUE(settings.rightPaneHidden());
    EXPECT_EQ(settings.iconSize(), 192);
    EXPECT_TRUE(settings.thumbnailRemoteFiles());
    EXPECT_EQ(settings.thumbnailMaxFileMB(), 7);
    EXPECT_TRUE(settings.verifyCopies());
}

TEST_F(AppSettingsTest, VanishedFontFallsBackToSystemFixedFont)
{
    // A family name that is not expected to be installed.
    write("monospacedFontName", "No Such Family 7f3c");
    write("fontSize", 15);
    AppSettings settings(store());
    // The stored name is kept as it stands even though it cannot be used.
    EXPECT_EQ(settings.monospacedFontName(), QStringLiteral("No Such Family 7f3c"));
    // With no usable font name, uiFont falls back to the system fixed font at the stored size and
    // normal weight.
    EXPECT_FALSE(settings.effectiveFontName().has_value());
    const QFont font = settings.uiFont();
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(font.pointSizeF(), 15);
    EXPECT_EQ(font.weight(), QFont::Normal);
}

TEST_F(AppSettingsTest, InstalledFixedPitchFontIsUsed)
{
    const QStringList names = AppSettings::installedFixedPitchFontNames();
    // Machines without fixed-pitch fonts have nothing to choose from.
    if (names.isEmpty())
        GTEST_SKIP() << "no fixed-pitch fonts installed";
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // The installed names are expected to come already sorted.
    EXPECT_EQ(names, sorted);

    AppSettings settings(store());
    QSignalSpy fontSpy(&settings, &AppSettings::uiFontChanged);
    settings.setMonospacedFontName(names.last());
    settings.setFontSize(18);
    // A new family and a new size, so two signals.
    EXPECT_EQ(fontSpy.count(), 2);
    EXPECT_EQ(settings.effectiveFontName(), names.last());
    EXPECT_EQ(settings.uiFont().family(), names.last());
    EXPECT_EQ(settings.uiFont().pointSizeF(), 18);
}

TEST_F(AppSettingsTest, AssignedValuesAreKeptToTheirRanges)
{
    AppSettings settings(store());
    // Assigned value and value kept: 10000 is held to 20, 2 rises to 10, 14.4 rounds to 14, and
    // NaN gives the default 13.
    const std::pair<double, double> sizes[] = {{10000, 20}, {2, 10}, {14.4, 14}, {std::nan(""), 13}};
    for (const auto& [assigned, kept] : sizes) {
        settings.setFontSize(assigned);
        EXPECT_EQ(settings.fontSize(), kept) << assigned;
        EXPECT_EQ(settings.uiFont().pointSizeF(), kept) << assigned;
    }
    settings.setPaneSplitFraction(0.3);
    settings.setPaneSplitFraction(1e308);
    // An out-of-range split gives 0.5, not the 0.3 assigned before it.
    EXPECT_EQ(settings.paneSplitFraction(), 0.5);
    // Zooming walks the grid's sizes and stops at either end.
    const std::tuple<int, int, int> steps[] = {{96, 1, 128}, {96, -1, 64}, {256, 1, 256}, {48, -1, 48}, {50, 2, 96}};
    // From 96 one step up is 128 and one down is 64; 256 and 48 are the ends; 50 is no step, so it
    // counts from 48 and two steps up reach 96.
    for (const auto& [from, by, to] : steps)
        EXPECT_EQ(AppSettings::steppedIconSize(from, by), to) << from << " by " << by;
}

TEST_F(AppSettingsTest, InstalledProportionalFontIsNotUsed)
{
    // Looks for any installed family that is not fixed-pitch.
    const QStringList families = QFontDatabase::families();
    const auto proportional = std::find_if(families.begin(), families.end(),
                                           [](const QString& family) { return !QFontDatabase::isFixedPitch(family); });
    if (proportional == families.end())
        GTEST_SKIP() << "no proportional fonts installed";
    // A proportional family is stored and kept as the name, but it is never used for the font.
    write("monospacedFontName", *proportional);
    AppSettings settings(store());
    EXPECT_EQ(settings.monospacedFontName(), *proportional);
    EXPECT_FALSE(settings.effectiveFontName().has_value());
    EXPECT_EQ(settings.uiFont().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

namespace {

// A settings file that is not a plain file of a sane size: the store falls
// back to empty defaults, still keeps what is assigned for the session, and
// leaves the file as it was.
class PreferencesFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Corvane.conf")); }
    // The path as bytes for the POSIX calls below.
    QByteArray pathBytes() const { return QFile::encodeName(path()); }

    // Empty at first, and keeps what is assigned.
    static void expectUsable(QSettings& store)
    {
        // On failure the message lists whatever keys were found.
        EXPECT_TRUE(store.allKeys().isEmpty()) << store.allKeys().join(u',').toStdString();
        store.setValue(QStringLiteral("showHidden"), true);
        store.sync();
        EXPECT_EQ(store.value(QStringLiteral("showHidden")).toBool(), true);
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(PreferencesFileTest, PlainOrMissingFileIsTheStore)
{
    {
        // A plain path that does not yet exist becomes the store's own file, so what is set here
        // is read back below.
        auto store = preferencesAt(path());
        EXPECT_EQ(store->fileName(), path());
        store->setValue(QStringLiteral("fontSize"), 15);
    }
    auto reopened = preferencesAt(path());
    EXPECT_EQ(reopened->value(QStringLiteral("fontSize")).toInt(), 15);
}

TEST_F(PreferencesFileTest, FifoIsNeitherReadNorReplaced)
{
    // A FIFO stands where the preferences file would be.
    ASSERT_EQ(::mkfifo(pathBytes().constData(), 0600), 0);
    // A writer waits for a reader: reading the FIFO would load its text.
    std::thread writer([name = pathBytes()] {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        const char text[] = "[General]\nfontSize=17\n";
        [[maybe_unused]] const ssize_t written = ::write(fd, text, sizeof text - 1);
        ::close(fd);
    });
    {
        auto store = preferencesAt(path());
        // A FIFO gives a store on another file, so nothing set here reaches it.
        EXPECT_NE(store->fileName(), path());
        EXPECT_FALSE(store->contains(QStringLiteral("fontSize")));
        expectUsable(*store);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(pathBytes().constData(), &st), 0);
    // The FIFO is still there, not replaced by a plain file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Lets the writer finish.
    const int reader = ::open(pathBytes().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The nonblocking reader opened above lets the writer's open return, so the join does not
    // hang.
    writer.join();
    ::close(reader);
}

TEST_F(PreferencesFileTest, DeviceLinkAndHugeFileAreLeftAlone)
{
    // A link to a device that yields bytes without end.
    ASSERT_EQ(::symlink("/dev/zero", pathBytes().constData()), 0);
    {
        auto store = preferencesAt(path());
        expectUsable(*store);
    }
    char target[32] = {};
    // The buffer starts zeroed and readlink may fill at most 31 bytes, so a terminator stays; 9 is
    // the length of "/dev/zero".
    EXPECT_EQ(::readlink(pathBytes().constData(), target, sizeof target - 1), 9);
    EXPECT_STREQ(target, "/dev/zero");

    // Removes only the link, not the device it points at.
    ASSERT_EQ(::unlink(pathBytes().constData()), 0);
    {
        QFile huge(path());
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        huge.write("[General]\nfontSize=17\n");
        // One byte past the limit; the rest after the text is zero-filled.
        ASSERT_TRUE(huge.resize(maxPreferencesFileSize + 1));
    }
    {
        auto store = preferencesAt(path());
        // A file over the limit is not read, so its fontSize=17 never loads.
        EXPECT_FALSE(store->contains(QStringLiteral("fontSize")));
        expectUsable(*store);
    }
    QFile huge(path());
    ASSERT_TRUE(huge.open(QIODevice::ReadOnly));
    EXPECT_EQ(huge.size(), maxPreferencesFileSize + 1);
    // The 22 bytes read are the whole text written, so the file was left untouched.
    EXPECT_EQ(huge.read(22), QByteArray("[General]\nfontSize=17\n"));
}

}  // namespace corvane
