/*
 * Checks the English and Japanese string tables, the formatting that fills %N placeholders, and
 * how a language is chosen from a setting and the system's preferred languages. It also checks
 * LocalizationProvider, which follows AppSettings. The table tests walk every L10nKey by index, so
 * a key without text in both tables fails here. The provider tests watch the application for
 * LanguageChange events. They also ask Qt's own translator for a stock button label, to see when
 * Qt's translations are installed and removed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization.h"
#include "app/models/settings/localization_provider.h"
#include "support/temp_tree.h"

namespace corvane {

namespace {

QStringList placeholders(const QString& text)
{
    // Matches a percent sign followed by one digit, @ or lowercase letter, so a stray %@ or %s in
    // a table is caught as well as %1.
    static const QRegularExpression placeholder(QStringLiteral("%[0-9@a-z]"));
    QStringList found;
    for (const auto& match : placeholder.globalMatch(text))
        found.append(match.captured());
    // Sorting makes the comparison ignore order, since a translation may place %2 before %1.
    found.sort();
    return found;
}

}  // namespace

TEST(LocalizationTest, BothTablesAreComplete)
{
    const Localization& en = Localization::english();
    const Localization& ja = Localization::japanese();
    // Relies on L10nKey values running from 0 to l10nKeyCount - 1 with no gaps.
    for (int i = 0; i < l10nKeyCount; ++i) {
        const auto key = static_cast<L10nKey>(i);
        const QString name = QString::fromLatin1(Localization::keyName(key));
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(en.text(key).trimmed().isEmpty());
        EXPECT_FALSE(ja.text(key).trimmed().isEmpty());
        EXPECT_EQ(placeholders(en.text(key)), placeholders(ja.text(key)));
        // Patterns and only patterns have placeholders, all of the %N kind.
        const QStringList found = placeholders(en.text(key));
        // The naming rule is checked both ways: a key ending in Format must have a placeholder,
        // and any other key must have none.
        EXPECT_EQ(name.endsWith(QLatin1String("Format")), !found.isEmpty());
        for (const QString& p : found)
            EXPECT_TRUE(p.at(1).isDigit()) << p.toStdString();
    }
    EXPECT_GE(l10nKeyCount, 94);
    EXPECT_STREQ(Localization::keyName(L10nKey::settingsFontSection), "settingsFontSection");
    EXPECT_STREQ(Localization::keyName(L10nKey::itemsSelectedFormat), "itemsSelectedFormat");
}

TEST(LocalizationTest, TextsAndFormatsAreExact)
{
    const Localization& en = Localization::english();
    const Localization& ja = Localization::japanese();
    const QString sizeText = QStringLiteral("1.2 MB");
    // format takes ints, qint64 and strings alike, and the expected texts are compared character
    // for character.
    EXPECT_EQ(en.format(L10nKey::selectionSummaryFormat, 3, sizeText), u"3 selected \u00B7 1.2 MB total");
    EXPECT_EQ(ja.format(L10nKey::selectionSummaryFormat, 3, sizeText), u"3 \u9805\u76EE\u3092\u9078\u629E \u30FB \u5408\u8A08 1.2 MB");
    EXPECT_EQ(en.format(L10nKey::fontSizeFormat, 13), u"Size: 13 pt");
    EXPECT_EQ(ja.format(L10nKey::fontSizeFormat, 13), u"\u30B5\u30A4\u30BA: 13 pt");
    EXPECT_EQ(en.format(L10nKey::transferProgressFormat, 2, 10), u"Transferring 2 / 10");
    EXPECT_EQ(ja.format(L10nKey::trashConfirmFormat, qint64(1234)), u"1234 \u9805\u76EE\u3092\u30B4\u30DF\u7BB1\u306B\u5165\u308C\u307E\u3059\u304B\uFF1F");
    // Negative counts pass through as they are, with no choice between singular and plural.
    EXPECT_EQ(en.format(L10nKey::itemCountFormat, -1), u"-1 items");

    // The ellipsis is the single character U+2026, not three dots.
    EXPECT_EQ(en.text(L10nKey::rename), u"Rename\u2026");
    EXPECT_EQ(en.text(L10nKey::bulkRename), u"Bulk Rename\u2026");
    EXPECT_EQ(en.text(L10nKey::calculating), u"Calculating\u2026");
    EXPECT_EQ(ja.text(L10nKey::rename), u"\u540D\u524D\u3092\u5909\u66F4\u2026");
    EXPECT_EQ(en.text(L10nKey::showInFolder), u"Show in Folder");
    EXPECT_EQ(ja.text(L10nKey::showInFolder), u"\u30D5\u30A9\u30EB\u30C0\u5185\u306B\u8868\u793A");
    EXPECT_EQ(en.text(L10nKey::ok), u"OK");
    EXPECT_EQ(ja.text(L10nKey::ok), u"OK");
}

TEST(LocalizationTest, InsertedTextIsNotReadAsPlaceholders)
{
    const Localization& en = Localization::english();
    // Arguments are filled in one pass, so a %2 or %1 inside an inserted string stays literal
    // rather than being replaced again, and a trailing % is left alone.
    EXPECT_EQ(en.format(L10nKey::selectionSummaryFormat, 3, QStringLiteral("%2 %1")), u"3 selected \u00B7 %2 %1 total");
    EXPECT_EQ(en.format(L10nKey::freeSpaceFormat, QStringLiteral("100%")), u"100% free");
}

TEST(LocalizationTest, Resolve)
{
    struct Case {
        AppLanguage language;
        QStringList preferred;
        AppLanguage expected;
    };
    // An explicit language ignores the preferred list. For system, a Japanese first entry gives
    // Japanese with or without a region. French followed by Japanese still gives English, and an
    // empty list falls back to English.
    const std::vector<Case> cases = {
        {AppLanguage::system, {"ja-JP", "en-US"}, AppLanguage::japanese},
        {AppLanguage::system, {"ja"}, AppLanguage::japanese},
        {AppLanguage::system, {"en-GB", "ja-JP"}, AppLanguage::english},
        {AppLanguage::system, {"fr-FR", "ja-JP"}, AppLanguage::english},
        {AppLanguage::system, {}, AppLanguage::english},
        {AppLanguage::japanese, {"en-US"}, AppLanguage::japanese},
        {AppLanguage::english, {"ja-JP"}, AppLanguage::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((rawValue(c.language) + " with " + c.preferred.join(',')).toStdString());
        const Localization resolved = Localization::resolve(c.language, c.preferred);
        EXPECT_EQ(resolved.language(), c.expected);
        // Comparing whole Localization values checks the resolved table as well as its language
        // tag.
        EXPECT_EQ(resolved, c.expected == AppLanguage::japanese ? Localization::japanese() : Localization::english());
    }
    // A default-constructed Localization is Japanese, unlike the English that resolve falls back
    // to.
    EXPECT_EQ(Localization().language(), AppLanguage::japanese);
}

TEST(LocalizationTest, LanguageValuesAndLabels)
{
    // Every language survives rawValue and back, and an unknown code gives an empty optional
    // rather than a default language.
    for (AppLanguage language : allAppLanguages)
        EXPECT_EQ(appLanguageFromRawValue(rawValue(language)), language);
    EXPECT_EQ(rawValue(AppLanguage::japanese), "ja");
    EXPECT_EQ(rawValue(AppLanguage::english), "en");
    EXPECT_EQ(rawValue(AppLanguage::system), "system");
    EXPECT_FALSE(appLanguageFromRawValue("fr").has_value());

    EXPECT_EQ(Localization::english().languageLabel(AppLanguage::system), u"System");
    // Each language is labelled in its own language, whichever table is asked.
    EXPECT_EQ(Localization::english().languageLabel(AppLanguage::japanese), u"\u65E5\u672C\u8A9E");
    EXPECT_EQ(Localization::japanese().languageLabel(AppLanguage::english), u"English");
}

// Counts the language changes announced to the application.
class LanguageChangeCounter : public QObject {
public:
    // Installs itself as a filter on the application object, which must exist before construction.
    LanguageChangeCounter() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            ++count;
        // Returning false lets every event go on to its target, so the filter only counts.
        return false;
    }
};

TEST(LocalizationProviderTest, FollowsTheLanguageSettingAndAnnouncesEachChangeOnce)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("prefs.ini"), QSettings::IniFormat);
    AppSettings settings(store);
    // The preferred list is given explicitly, so system resolves to English whatever the machine's
    // locale.
    LocalizationProvider provider(settings, {"en-US"});
    LanguageChangeCounter announced;
    // Qt's own strings are looked up under the QPlatformTheme context, and this label differs only
    // while the provider has installed Qt's Japanese translations.
    const auto qtCancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };

    EXPECT_EQ(provider.current(), Localization::english());
    EXPECT_EQ(currentLocalization(), Localization::english());
    EXPECT_FALSE(provider.qtTranslationsInstalled());
    EXPECT_EQ(qtCancel(), u"Cancel");

    // Changing the setting alone drives the provider: it sends one LanguageChange event, switches
    // its current table and installs Qt's translations.
    settings.setLanguage(AppLanguage::japanese);
    EXPECT_EQ(announced.count, 1);
    EXPECT_EQ(provider.current(), Localization::japanese());
    EXPECT_EQ(currentLocalization(), Localization::japanese());
    EXPECT_TRUE(provider.qtTranslationsInstalled());
    EXPECT_EQ(qtCancel(), u"\u30AD\u30E3\u30F3\u30BB\u30EB");

    settings.setLanguage(AppLanguage::english);
    EXPECT_EQ(announced.count, 2);
    EXPECT_EQ(currentLocalization(), Localization::english());
    EXPECT_EQ(qtCancel(), u"Cancel");

    settings.setLanguage(AppLanguage::system);  // still English here
    // System resolves to the English already in use, so nothing is announced.
    EXPECT_EQ(announced.count, 2);
    EXPECT_EQ(provider.current(), Localization::english());
}

TEST(LocalizationProviderTest, StartsFromTheStoredLanguage)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("prefs.ini"), QSettings::IniFormat);
    // The value is written before AppSettings and the provider exist, so the starting language
    // comes from the file.
    store.setValue("language", "system");
    AppSettings settings(store);
    {
        LocalizationProvider provider(settings, {"ja-JP"});
        EXPECT_EQ(provider.current(), Localization::japanese());
        EXPECT_TRUE(provider.qtTranslationsInstalled());
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel") << "removed with the provider";
}

}  // namespace corvane
