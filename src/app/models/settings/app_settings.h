#pragma once

#include <memory>
#include <optional>

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

#include "app/models/settings/app_language.h"

class QSettings;

namespace corvane {

// The user's preferences. Loaded once from the preferences store when
// constructed; every assignment (even of the current value) writes every key
// back and flushes the store at once, so nothing is lost when the process
// ends abruptly and nothing needs saving at exit. Each setter notifies only
// when its value changes. Every value, loaded or assigned, is kept to the
// range the controls offer, so a damaged store cannot draw the window
// unusable. UI thread only; fonts need a QGuiApplication.
//
// Stored keys and the value used when a key is missing or unreadable:
//   "monospacedFontName"  string     none (the system fixed-pitch font); a
//                                    name that is not an installed
//                                    fixed-pitch family is kept but not used
//   "fontSize"            number     13 (also when not > 0); else rounded to
//                                    whole points and clamped to 10...20
//   "language"            "system" | "ja" | "en"   system (also any other text)
//   "showHidden"          bool       false
//   "confirmBeforeTrash"  bool       true
//   "floatOnTop"          bool       false
//   "paneSplitFraction"   number     0.5  (also when not strictly between 0 and 1)
//   "rightPaneHidden"     bool       false
//   "iconSize"            number     96; else the nearest of iconSizes
//   "thumbnailRemoteFiles" bool      false (files on network and FUSE mounts get none)
//   "thumbnailMaxFileMB"  number     100; else clamped to 1...4096
//   "verifyCopies"        bool       false (copies are read back and compared)
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(bool showHidden READ showHidden WRITE setShowHidden NOTIFY showHiddenChanged)
    Q_PROPERTY(bool confirmBeforeTrash READ confirmBeforeTrash WRITE setConfirmBeforeTrash NOTIFY
                   confirmBeforeTrashChanged)
    Q_PROPERTY(bool floatOnTop READ floatOnTop WRITE setFloatOnTop NOTIFY floatOnTopChanged)
    Q_PROPERTY(double paneSplitFraction READ paneSplitFraction WRITE setPaneSplitFraction NOTIFY
                   paneSplitFractionChanged)
    Q_PROPERTY(bool rightPaneHidden READ rightPaneHidden WRITE setRightPaneHidden NOTIFY
                   rightPaneHiddenChanged)
    Q_PROPERTY(QFont uiFont READ uiFont NOTIFY uiFontChanged)

public:
    static constexpr double defaultFontSize = 13;
    static constexpr int minFontSize = 10;
    static constexpr int maxFontSize = 20;
    static constexpr double defaultPaneSplitFraction = 0.5;
    // The icon grid's sizes, in pixels, smallest first.
    static constexpr int iconSizes[] = {48, 64, 96, 128, 192, 256};
    static constexpr int defaultIconSize = 96;
    static constexpr int defaultThumbnailMaxFileMB = 100;

    // The icon size `steps` steps larger (negative: smaller) than `size`,
    // kept within iconSizes.
    static int steppedIconSize(int size, int steps);

    // `defaults` is not owned and must outlive this object. The application
    // passes userPreferences(); tests pass a store on a temporary file.
    explicit AppSettings(QSettings& defaults, QObject* parent = nullptr);

    const std::optional<QString>& monospacedFontName() const { return m_monospacedFontName; }
    double fontSize() const { return m_fontSize; }
    AppLanguage language() const { return m_language; }
    bool showHidden() const { return m_showHidden; }
    bool confirmBeforeTrash() const { return m_confirmBeforeTrash; }
    bool floatOnTop() const { return m_floatOnTop; }
    double paneSplitFraction() const { return m_paneSplitFraction; }
    bool rightPaneHidden() const { return m_rightPaneHidden; }
    int iconSize() const { return m_iconSize; }
    bool thumbnailRemoteFiles() const { return m_thumbnailRemoteFiles; }
    int thumbnailMaxFileMB() const { return m_thumbnailMaxFileMB; }
    // Whether a copy or move started from now on reads each copied file back
    // and compares it with its original before the copy takes its name.
    bool verifyCopies() const { return m_verifyCopies; }

    void setMonospacedFontName(const std::optional<QString>& name);  // none removes the key
    void setFontSize(double points);
    void setLanguage(AppLanguage language);
    void setShowHidden(bool show);
    void setConfirmBeforeTrash(bool confirm);
    void setFloatOnTop(bool floatOnTop);
    void setPaneSplitFraction(double fraction);
    void setRightPaneHidden(bool hidden);
    void setIconSize(int pixels);  // the nearest of iconSizes
    void setThumbnailRemoteFiles(bool allowed);
    void setThumbnailMaxFileMB(int megabytes);
    void setVerifyCopies(bool verify);

    // `monospacedFontName` when a fixed-pitch font family of that name is
    // installed, otherwise none: a chosen font that has since been removed falls back
    // silently, while the stored name is kept.
    std::optional<QString> effectiveFontName() const;

    // The font for names, paths and typed text: the family of
    // effectiveFontName, or else the system fixed-pitch font, at fontSize
    // points and normal weight.
    QFont uiFont() const;

    // Installed fixed-pitch font families, in ascending plain string order.
    static QStringList installedFixedPitchFontNames();

signals:
    void monospacedFontNameChanged();
    void fontSizeChanged();
    void languageChanged();
    void showHiddenChanged();
    void confirmBeforeTrashChanged();
    void floatOnTopChanged();
    void paneSplitFractionChanged();
    void rightPaneHiddenChanged();
    void iconSizeChanged();
    void thumbnailRulesChanged();  // with thumbnailRemoteFiles or thumbnailMaxFileMB
    void verifyCopiesChanged();
    void uiFontChanged();  // with monospacedFontName or fontSize

private:
    void load();
    void persist();
    template <typename T>
    void assign(T& member, const T& value, void (AppSettings::*changed)());

    QSettings& m_defaults;
    std::optional<QString> m_monospacedFontName;
    double m_fontSize = defaultFontSize;
    AppLanguage m_language = AppLanguage::system;
    bool m_showHidden = false;
    bool m_confirmBeforeTrash = true;
    bool m_floatOnTop = false;
    double m_paneSplitFraction = defaultPaneSplitFraction;
    bool m_rightPaneHidden = false;
    int m_iconSize = defaultIconSize;
    bool m_thumbnailRemoteFiles = false;
    int m_thumbnailMaxFileMB = defaultThumbnailMaxFileMB;
    bool m_verifyCopies = false;
};

// The per-user preferences store: the native format's file "Corvane/Corvane.conf"
// under the user's configuration folder. Shared by AppSettings and
// FavoritesStore.
std::unique_ptr<QSettings> userPreferences();

// The store on the file at `filePath`, when that file is missing or is (or
// links to) a regular file of at most maxPreferencesFileSize bytes. Anything
// else (a FIFO, a device, a huge file) would hang or flood the reading, so it
// is left alone, never read or written: the store is then an empty one on a
// private temporary file that lasts as long as the store, and the app runs on
// defaults for the session.
std::unique_ptr<QSettings> preferencesAt(const QString& filePath);
inline constexpr qint64 maxPreferencesFileSize = 4 * 1024 * 1024;

}  // namespace corvane
