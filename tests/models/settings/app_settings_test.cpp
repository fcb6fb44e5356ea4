#include <functional>
#include <map>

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
    QString path() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }
    QSettings& store() { return m_store; }

    void write(const QString& key, const QVariant& value)
    {
        m_store.setValue(key, value);
        m_store.sync();
    }

    // What is on disk, key → raw text, read without QSettings (which shares
    // one in-memory copy per file within a process).
    std::map<QString, QString> onDisk() const
    {
        QFile file(path());
        std::map<QString, QString> values;
        if (!file.open(QIODevice::ReadOnly))
            return values;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                values[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
        }
        return values;
    }

private:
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
    EXPECT_TRUE(onDisk().empty()) << "loading writes nothing";
}

TEST_F(AppSettingsTest, LoadRules)
{
    struct Case {
        const char* name;
        QString key;
        QVariant stored;
        std::function<bool(const AppSettings&)> holds;
    };
    const std::vector<Case> cases = {
        {"zero size", "fontSize", 0, [](auto& s) { return s.fontSize() == 13; }},
        {"negative size", "fontSize", -4.5, [](auto& s) { return s.fontSize() == 13; }},
        {"size not a number", "fontSize", "big", [](auto& s) { return s.fontSize() == 13; }},
        {"size above the stepper", "fontSize", 32, [](auto& s) { return s.fontSize() == 32; }},
        {"fractional size", "fontSize", 11.5, [](auto& s) { return s.fontSize() == 11.5; }},
        {"zero split", "paneSplitFraction", 0, [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"negative split", "paneSplitFraction", -0.2, [](auto& s) { return s.paneSplitFraction() == 0.5; }},
        {"split", "paneSplitFraction", 0.3, [](auto& s) { return s.paneSplitFraction() == 0.3; }},
        {"split above 1", "paneSplitFraction", 1.7, [](auto& s) { return s.paneSplitFraction() == 1.7; }},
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
        {"font name", "monospacedFontName", "Some Mono",
         [](auto& s) { return s.monospacedFontName() == QStringLiteral("Some Mono"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().clear();
        write(c.key, c.stored);
        AppSettings settings(store());
        EXPECT_TRUE(c.holds(settings));
    }
}

TEST_F(AppSettingsTest, EveryAssignmentRewritesAllKeysAndNotifiesOnlyOnChange)
{
    write("fontSize", 0);
    write("language", "fr");
    write("monospacedFontName", "Gone Mono");
    AppSettings settings(store());
    QSignalSpy hiddenSpy(&settings, &AppSettings::showHiddenChanged);

    settings.setShowHidden(false);  // the current value: stored, not announced
    EXPECT_EQ(hiddenSpy.count(), 0);
    const std::map<QString, QString> expected = {
        {"monospacedFontName", "Gone Mono"}, {"fontSize", "13"},           {"language", "system"},
        {"showHidden", "false"},             {"confirmBeforeTrash", "true"}, {"floatOnTop", "false"},
        {"paneSplitFraction", "0.5"},        {"rightPaneHidden", "false"},
    };
    EXPECT_EQ(onDisk(), expected);

    settings.setShowHidden(true);
    EXPECT_EQ(hiddenSpy.count(), 1);
    EXPECT_EQ(onDisk().at("showHidden"), "true");

    settings.setMonospacedFontName(std::nullopt);
    EXPECT_FALSE(onDisk().contains("monospacedFontName"));
    EXPECT_EQ(onDisk().size(), 7u);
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
    }
    QSettings reopened(path(), QSettings::IniFormat);
    AppSettings settings(reopened);
    EXPECT_EQ(settings.monospacedFontName(), QStringLiteral("Some Mono"));
    EXPECT_EQ(settings.fontSize(), 17);
    EXPECT_EQ(settings.language(), AppLanguage::japanese);
    EXPECT_FALSE(settings.confirmBeforeTrash());
    EXPECT_TRUE(settings.floatOnTop());
    EXPECT_EQ(settings.paneSplitFraction(), 0.25);
    EXPECT_TRUE(settings.rightPaneHidden());
}

TEST_F(AppSettingsTest, VanishedFontFallsBackToSystemFixedFont)
{
    write("monospacedFontName", "No Such Family 7f3c");
    write("fontSize", 15);
    AppSettings settings(store());
    EXPECT_EQ(settings.monospacedFontName(), QStringLiteral("No Such Family 7f3c"));
    EXPECT_FALSE(settings.effectiveFontName().has_value());
    const QFont font = settings.uiFont();
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(font.pointSizeF(), 15);
    EXPECT_EQ(font.weight(), QFont::Normal);
}

TEST_F(AppSettingsTest, InstalledFixedPitchFontIsUsed)
{
    const QStringList names = AppSettings::installedFixedPitchFontNames();
    if (names.isEmpty())
        GTEST_SKIP() << "no fixed-pitch fonts installed";
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);

    AppSettings settings(store());
    QSignalSpy fontSpy(&settings, &AppSettings::uiFontChanged);
    settings.setMonospacedFontName(names.last());
    settings.setFontSize(18);
    EXPECT_EQ(fontSpy.count(), 2);
    EXPECT_EQ(settings.effectiveFontName(), names.last());
    EXPECT_EQ(settings.uiFont().family(), names.last());
    EXPECT_EQ(settings.uiFont().pointSizeF(), 18);
}

}  // namespace corvane
