#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace corvane {

class AppSettings;

// The Settings window: the names' font and size with a sample line, the
// interface language, the trash confirmation, the thumbnail rules and
// whether copies are verified, one group each. Every control writes
// AppSettings at once, so the main window follows while this one is open;
// Close (or Escape) only hides it. A fixed 460 × 530 window. UI thread only.
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(AppSettings* settings, QWidget* parent = nullptr);

    QComboBox* fontPicker() const { return m_font; }
    QSpinBox* sizeStepper() const { return m_size; }
    QLabel* sample() const { return m_sample; }
    QComboBox* languagePicker() const { return m_language; }
    QCheckBox* confirmToggle() const { return m_confirm; }
    QCheckBox* remoteThumbnailsToggle() const { return m_remoteThumbnails; }
    QSpinBox* thumbnailLimitStepper() const { return m_thumbnailLimit; }
    QCheckBox* verifyCopiesToggle() const { return m_verifyCopies; }
    QDialogButtonBox* buttons() const { return m_buttons; }

    // The fixed-pitch families offered after the system entry, in plain
    // ascending string order.
    static QStringList fixedPitchFamilies();

    static constexpr const char* sampleText = "AaBbCc 0123 ~/Documents/report-2026.txt";

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildLayout();
    void relabel();
    void showSettings();

    AppSettings* m_settings;
    QGroupBox* m_fontSection;
    QLabel* m_fontLabel;
    QComboBox* m_font;
    QLabel* m_sizeLabel;
    QSpinBox* m_size;
    QLabel* m_sample;
    QGroupBox* m_languageSection;
    QLabel* m_languageLabel;
    QComboBox* m_language;
    QGroupBox* m_trashSection;
    QCheckBox* m_confirm;
    QGroupBox* m_thumbnailSection;
    QCheckBox* m_remoteThumbnails;
    QLabel* m_thumbnailLimitLabel;
    QSpinBox* m_thumbnailLimit;
    QGroupBox* m_transfersSection;
    QCheckBox* m_verifyCopies;
    QDialogButtonBox* m_buttons;
};

}  // namespace corvane
