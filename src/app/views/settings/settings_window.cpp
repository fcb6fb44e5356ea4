/*
 * Builds the settings dialog and ties each control to one AppSettings value in both directions.
 * User edits go through small lambdas straight to AppSettings. Each change signal from AppSettings
 * calls showSettings, which rereads every value into the controls with their signals blocked, so
 * the refresh writes nothing back. relabel sets all visible and accessible texts for the current
 * language and ends in showSettings, since the size label's text includes the size.
 */
#include "app/views/settings/settings_window.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/models/settings/app_settings.h"
#include "app/models/settings/localization_provider.h"

namespace corvane {

namespace {

// The order here is the order of the language picker's items, and relabel names them by index 0, 1
// and 2 in the same order.
const AppLanguage languages[] = {AppLanguage::system, AppLanguage::japanese, AppLanguage::english};

}  // namespace

QStringList SettingsWindow::fixedPitchFamilies()
{
    QStringList families;
    for (const QString& family : QFontDatabase::families()) {
        // Only fixed-pitch families are kept, and private ones are skipped.
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
            families << family;
    }
    // Plain string order, not the locale's: the list reads the same in every language.
    std::sort(families.begin(), families.end());
    // std::unique removes only adjacent repeats, which is why the sort comes first, and a family
    // listed twice ends up once.
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

SettingsWindow::SettingsWindow(AppSettings* settings, QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_fontSection(new QGroupBox(this)),
      m_fontLabel(new QLabel(this)),
      m_font(new QComboBox(this)),
      m_sizeLabel(new QLabel(this)),
      m_size(new QSpinBox(this)),
      m_sample(new QLabel(QString::fromLatin1(sampleText), this)),
      m_languageSection(new QGroupBox(this)),
      m_languageLabel(new QLabel(this)),
      m_language(new QComboBox(this)),
      m_trashSection(new QGroupBox(this)),
      m_confirm(new QCheckBox(this)),
      m_thumbnailSection(new QGroupBox(this)),
      m_remoteThumbnails(new QCheckBox(this)),
      m_thumbnailLimitLabel(new QLabel(this)),
      m_thumbnailLimit(new QSpinBox(this)),
      m_transfersSection(new QGroupBox(this)),
      m_verifyCopies(new QCheckBox(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Close, this))
{
    setFixedSize(460, 530);
    // The limit is whole megabytes from 1 to 4096, and the suffix only changes how the value is
    // shown.
    m_thumbnailLimit->setRange(1, 4096);
    m_thumbnailLimit->setSuffix(QStringLiteral(" MB"));
    m_thumbnailLimitLabel->setBuddy(m_thumbnailLimit);
    m_font->addItem(QString());  // the system monospaced font; labelled in relabel()
    for (const QString& family : fixedPitchFamilies())
        m_font->addItem(family, family);
    m_size->setRange(AppSettings::minFontSize, AppSettings::maxFontSize);
    m_size->setSingleStep(1);
    for (AppLanguage language : languages)
        m_language->addItem(QString(), static_cast<int>(language));
    m_fontLabel->setBuddy(m_font);
    m_sizeLabel->setBuddy(m_size);
    m_languageLabel->setBuddy(m_language);
    buildLayout();
    // Close and Escape only hide the window: every control has already
    // written its setting.
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // activated fires for user choices only, not for the setCurrentIndex calls in showSettings.
    connect(m_font, &QComboBox::activated, this, [this](int index) {
        const QString family = m_font->itemData(index).toString();
        m_settings->setMonospacedFontName(family.isEmpty() ? std::nullopt : std::optional<QString>(family));
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this](int size) {
        // The comparison skips writes that would not change the stored value.
        if (size != m_settings->fontSize())
            m_settings->setFontSize(size);
    });
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        m_settings->setLanguage(static_cast<AppLanguage>(m_language->itemData(index).toInt()));
    });
    connect(m_confirm, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_settings->confirmBeforeTrash())
            m_settings->setConfirmBeforeTrash(on);
    });
    connect(m_remoteThumbnails, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_settings->thumbnailRemoteFiles())
            m_settings->setThumbnailRemoteFiles(on);
    });
    connect(m_thumbnailLimit, &QSpinBox::valueChanged, this, [this](int megabytes) {
        if (megabytes != m_settings->thumbnailMaxFileMB())
            m_settings->setThumbnailMaxFileMB(megabytes);
    });
    connect(m_verifyCopies, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_settings->verifyCopies())
            m_settings->setVerifyCopies(on);
    });
    // Any change to these settings, whether made here or elsewhere, rereads every control.
    connect(m_settings, &AppSettings::thumbnailRulesChanged, this, &SettingsWindow::showSettings);
    connect(m_settings, &AppSettings::verifyCopiesChanged, this, &SettingsWindow::showSettings);
    for (auto signal : {&AppSettings::monospacedFontNameChanged, &AppSettings::fontSizeChanged,
                        &AppSettings::languageChanged, &AppSettings::confirmBeforeTrashChanged,
                        &AppSettings::uiFontChanged})
        connect(m_settings, signal, this, &SettingsWindow::showSettings);
    relabel();
    showSettings();
}

void SettingsWindow::buildLayout()
{
    auto* fontForm = new QFormLayout;
    fontForm->addRow(m_fontLabel, m_font);
    fontForm->addRow(m_sizeLabel, m_size);
    auto* font = new QVBoxLayout(m_fontSection);
    font->addLayout(fontForm);
    font->addWidget(m_sample);
    auto* languageForm = new QFormLayout(m_languageSection);
    languageForm->addRow(m_languageLabel, m_language);
    auto* trash = new QVBoxLayout(m_trashSection);
    trash->addWidget(m_confirm);
    auto* thumbnails = new QVBoxLayout(m_thumbnailSection);
    thumbnails->addWidget(m_remoteThumbnails);
    auto* thumbnailForm = new QFormLayout;
    thumbnailForm->addRow(m_thumbnailLimitLabel, m_thumbnailLimit);
    thumbnails->addLayout(thumbnailForm);
    auto* transfers = new QVBoxLayout(m_transfersSection);
    transfers->addWidget(m_verifyCopies);

    auto* layout = new QVBoxLayout(this);
    for (QGroupBox* section :
         {m_fontSection, m_languageSection, m_trashSection, m_thumbnailSection, m_transfersSection})
        layout->addWidget(section);
    layout->addStretch(1);
    layout->addWidget(m_buttons);
}

void SettingsWindow::showSettings()
{
    // Blocking each control's signals keeps the setters below from calling the handlers above,
    // which would write the same values back.
    const QSignalBlocker blockFont(m_font), blockSize(m_size), blockLanguage(m_language), blockConfirm(m_confirm),
        blockRemote(m_remoteThumbnails), blockLimit(m_thumbnailLimit), blockVerify(m_verifyCopies);
    m_verifyCopies->setChecked(m_settings->verifyCopies());
    m_remoteThumbnails->setChecked(m_settings->thumbnailRemoteFiles());
    m_thumbnailLimit->setValue(m_settings->thumbnailMaxFileMB());
    const auto& name = m_settings->monospacedFontName();
    // findData gives -1 for a stored family that is not in the list, and max with 0 then shows the
    // system entry, as does having no stored name. The language picker falls back the same way.
    int fontIndex = name ? m_font->findData(*name) : 0;
    m_font->setCurrentIndex(std::max(fontIndex, 0));
    // A stored size outside the stepper's range shows clamped but stays stored as it is.
    m_size->setValue(static_cast<int>(std::lround(m_settings->fontSize())));
    m_language->setCurrentIndex(std::max(m_language->findData(static_cast<int>(m_settings->language())), 0));
    m_confirm->setChecked(m_settings->confirmBeforeTrash());
    m_sample->setFont(m_settings->uiFont());
    // The size label is set here rather than in relabel because its text includes the size. A
    // stored 12.6 rounds to 13 in both the stepper and the label.
    m_sizeLabel->setText(currentLocalization().format(L10nKey::fontSizeFormat,
                                                      static_cast<int>(std::lround(m_settings->fontSize()))));
}

void SettingsWindow::relabel()
{
    const Localization tr = currentLocalization();
    setWindowTitle(tr.text(L10nKey::settingsTitle));
    // Each group box gets the same text as its title and its accessible name.
    const std::pair<QGroupBox*, L10nKey> sections[] = {{m_fontSection, L10nKey::settingsFontSection},
                                                       {m_languageSection, L10nKey::settingsLanguageSection},
                                                       {m_trashSection, L10nKey::trashPlace},
                                                       {m_thumbnailSection, L10nKey::settingsThumbnailsSection},
                                                       {m_transfersSection, L10nKey::transfersTitle}};
    for (const auto& [section, title] : sections) {
        section->setTitle(tr.text(title));
        section->setAccessibleName(tr.text(title));
    }
    QPushButton* close = m_buttons->button(QDialogButtonBox::Close);
    close->setText(tr.text(L10nKey::close));
    close->setAccessibleName(tr.text(L10nKey::close));
    m_fontLabel->setText(tr.text(L10nKey::settingsMonospacedFont));
    m_font->setItemText(0, tr.text(L10nKey::settingsSystemMonospaced));
    m_font->setAccessibleName(tr.text(L10nKey::settingsMonospacedFont));
    m_size->setAccessibleName(tr.text(L10nKey::fontSizeLabel));
    m_sample->setAccessibleName(tr.text(L10nKey::settingsSample));
    m_languageLabel->setText(tr.text(L10nKey::settingsLanguage));
    m_language->setAccessibleName(tr.text(L10nKey::settingsLanguage));
    // The two languages are named in their own words, never translated.
    m_language->setItemText(0, tr.text(L10nKey::languageSystem));
    m_language->setItemText(1, QStringLiteral("日本語"));
    m_language->setItemText(2, QStringLiteral("English"));
    m_confirm->setText(tr.text(L10nKey::confirmBeforeTrashLabel));
    m_confirm->setAccessibleName(tr.text(L10nKey::confirmBeforeTrashLabel));
    m_remoteThumbnails->setText(tr.text(L10nKey::settingsThumbnailRemote));
    m_remoteThumbnails->setAccessibleName(tr.text(L10nKey::settingsThumbnailRemote));
    m_thumbnailLimitLabel->setText(tr.text(L10nKey::settingsThumbnailSizeLimit));
    m_thumbnailLimit->setAccessibleName(tr.text(L10nKey::settingsThumbnailSizeLimit));
    m_verifyCopies->setText(tr.text(L10nKey::settingsVerifyCopies));
    m_verifyCopies->setAccessibleName(tr.text(L10nKey::settingsVerifyCopies));
    // showSettings runs last so the size label is rebuilt with the new language's format.
    showSettings();
}

void SettingsWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        relabel();
    QWidget::changeEvent(event);
}

}  // namespace corvane
