/*
 * Checks the settings window against settings held in a temporary store: each control writes its
 * setting as soon as it changes, and setting a value directly updates the control. Fixture gets
 * the store from TempSettings, then builds a TestLanguage and the window on those settings.
 * Members initialise in declaration order, so the language is in place before the window is built.
 * The tests cover the font, language, trash, thumbnail and copy options, how they are grouped, and
 * the ways to close the window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QSpinBox>

#include "app/models/settings/app_settings.h"
#include "app/views/settings/settings_window.h"
#include "support/temp_settings.h"
#include "support/test_language.h"

namespace corvane {

namespace {
struct Fixture : test::TempSettings {
    test::TestLanguage language{settings};
    SettingsWindow window{&settings};
};
}  // namespace

TEST(SettingsWindowTest, ControlsWriteTheSettingsAtOnce)
{
    Fixture f;
    EXPECT_EQ(f.window.size(), QSize(460, 530));
    EXPECT_EQ(f.window.fontPicker()->itemText(0), "System Monospaced");
    // The picker lists "System Monospaced" first and then the sorted fixed-pitch families, so the
    // count is the family count plus one and index 1 is families[0].
    const QStringList families = SettingsWindow::fixedPitchFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(f.window.fontPicker()->count(), families.size() + 1);
    // A system may have no fixed-pitch families, and then the picking checks are skipped.
    if (!families.isEmpty()) {
        // activated is emitted as a user's pick would be, which is the signal the window acts on
        // here.
        f.window.fontPicker()->activated(1);
        EXPECT_EQ(f.settings.monospacedFontName(), families[0]);
        // Index 0 clears the stored name, leaving an empty optional rather than a family name.
        f.window.fontPicker()->activated(0);
        EXPECT_FALSE(f.settings.monospacedFontName().has_value());
    }

    EXPECT_EQ(f.window.sizeStepper()->minimum(), 10);
    EXPECT_EQ(f.window.sizeStepper()->maximum(), 20);
    // 25 is above the 10 to 20 range, so the stepper clamps it to 20, and that is what both the
    // setting and the sample's font receive.
    f.window.sizeStepper()->setValue(25);
    EXPECT_DOUBLE_EQ(f.settings.fontSize(), 20);
    EXPECT_EQ(f.window.sample()->font().pointSizeF(), 20);
    EXPECT_EQ(f.window.sample()->text(), "AaBbCc 0123 ~/Documents/report-2026.txt");

    f.window.confirmToggle()->setChecked(false);
    EXPECT_FALSE(f.settings.confirmBeforeTrash());
    // The reverse direction: writing the setting updates the check box.
    f.settings.setConfirmBeforeTrash(true);
    EXPECT_TRUE(f.window.confirmToggle()->isChecked());

    EXPECT_FALSE(f.window.remoteThumbnailsToggle()->isChecked());
    f.window.remoteThumbnailsToggle()->setChecked(true);
    EXPECT_TRUE(f.settings.thumbnailRemoteFiles());
    // The thumbnail size limit starts at 100, and a value set directly in the settings shows in
    // the stepper.
    EXPECT_EQ(f.window.thumbnailLimitStepper()->value(), 100);
    f.window.thumbnailLimitStepper()->setValue(20);
    EXPECT_EQ(f.settings.thumbnailMaxFileMB(), 20);
    f.settings.setThumbnailMaxFileMB(5);
    EXPECT_EQ(f.window.thumbnailLimitStepper()->value(), 5);
    EXPECT_EQ(f.window.remoteThumbnailsToggle()->accessibleName(), "Show Thumbnails of Files on Network Folders");

    EXPECT_FALSE(f.window.verifyCopiesToggle()->isChecked());
    f.window.verifyCopiesToggle()->setChecked(true);
    EXPECT_TRUE(f.settings.verifyCopies());
    f.settings.setVerifyCopies(false);
    EXPECT_FALSE(f.window.verifyCopiesToggle()->isChecked());
    EXPECT_EQ(f.window.verifyCopiesToggle()->accessibleName(), "Verify Copies");
}

TEST(SettingsWindowTest, LanguagePickerKeepsTheLanguagesOwnNames)
{
    Fixture f;
    QComboBox* picker = f.window.languagePicker();
    // Only the "System" entry is translated. Each language is listed in its own name in every UI
    // language.
    EXPECT_EQ(picker->itemText(0), "System");
    EXPECT_EQ(picker->itemText(1), QStringLiteral("日本語"));
    EXPECT_EQ(picker->itemText(2), "English");
    picker->activated(1);
    test::deliverLanguageChange();
    EXPECT_EQ(f.settings.language(), AppLanguage::japanese);
    // The picker keeps the chosen index while its first item is relabelled.
    EXPECT_EQ(picker->currentIndex(), 1);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("システムに従う"));
    EXPECT_EQ(picker->itemText(2), "English");
    EXPECT_EQ(f.window.windowTitle(), QStringLiteral("設定"));
}

// Each section is a named group holding its own controls, in both languages.
TEST(SettingsWindowTest, OptionsAreGroupedUnderNamedSections)
{
    Fixture f;
    // Pairs each group box with its accessible name. It is re-read on each call, so names after a
    // language change are current.
    const auto sections = [&] {
        std::vector<std::pair<QString, QWidget*>> out;
        for (QGroupBox* group : f.window.findChildren<QGroupBox*>())
            out.emplace_back(group->accessibleName(), group);
        return out;
    };
    const auto groupOf = [&](QWidget* control) {
        for (const auto& [name, group] : sections())
            if (group->isAncestorOf(control))
                return name;
        return QStringLiteral("no group");
    };
    // Five sections: font, language, trash, thumbnails and transfers.
    EXPECT_EQ(sections().size(), 5u);
    EXPECT_EQ(groupOf(f.window.fontPicker()), "Font");
    EXPECT_EQ(groupOf(f.window.sizeStepper()), "Font");
    EXPECT_EQ(groupOf(f.window.sample()), "Font");
    EXPECT_EQ(groupOf(f.window.languagePicker()), "Language");
    EXPECT_EQ(groupOf(f.window.confirmToggle()), "Trash");
    EXPECT_EQ(groupOf(f.window.remoteThumbnailsToggle()), "Thumbnails");
    EXPECT_EQ(groupOf(f.window.thumbnailLimitStepper()), "Thumbnails");
    EXPECT_EQ(groupOf(f.window.verifyCopiesToggle()), "Transfers");
    // Each group's visible title matches its accessible name.
    for (const auto& [name, group] : sections())
        EXPECT_EQ(static_cast<QGroupBox*>(group)->title(), name);

    f.window.languagePicker()->activated(1);
    test::deliverLanguageChange();
    EXPECT_EQ(groupOf(f.window.confirmToggle()), QStringLiteral("ゴミ箱"));
    EXPECT_EQ(f.window.verifyCopiesToggle()->accessibleName(), QStringLiteral("コピーを照合"));
    EXPECT_EQ(f.window.buttons()->button(QDialogButtonBox::Close)->accessibleName(), QStringLiteral("閉じる"));
}

// The settings are written as they change, so the window only needs a way
// out: its Close button, or Escape.
TEST(SettingsWindowTest, CloseButtonAndEscapeHideTheWindow)
{
    Fixture f;
    QPushButton* close = f.window.buttons()->button(QDialogButtonBox::Close);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(close->accessibleName(), "Close");
    // Each way starts from a shown window, so each one is tested on its own.
    for (const char* way : {"button", "escape"}) {
        SCOPED_TRACE(way);
        f.window.show();
        ASSERT_TRUE(f.window.isVisible());
        if (std::string_view(way) == "button")
            close->click();
        else
            QTest::keyClick(&f.window, Qt::Key_Escape);
        EXPECT_FALSE(f.window.isVisible());
    }
}

}  // namespace corvane
