/*
 * Holds the user's preferences in memory and mirrors them to a QSettings store. The constructor
 * runs load, which reads each key through a helper that turns a missing or malformed value into
 * its default and keeps the rest in range. Each setter goes through assign, which writes and
 * flushes the whole set via persist and then emits the change signal. Setters for numbers clean
 * their input with the same helpers load uses. preferencesAt and userPreferences choose the store,
 * falling back to an empty throwaway one when the file on disk cannot be read safely.
 */
#include "app/models/settings/app_settings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <sys/stat.h>

#include <QFile>
#include <QFontDatabase>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace corvane {

namespace {

const QString keyMonospacedFontName = QStringLiteral("monospacedFontName");
const QString keyFontSize = QStringLiteral("fontSize");
const QString keyLanguage = QStringLiteral("language");
const QString keyShowHidden = QStringLiteral("showHidden");
const QString keyConfirmBeforeTrash = QStringLiteral("confirmBeforeTrash");
const QString keyFloatOnTop = QStringLiteral("floatOnTop");
const QString keyPaneSplitFraction = QStringLiteral("paneSplitFraction");
const QString keyRightPaneHidden = QStringLiteral("rightPaneHidden");
const QString keyIconSize = QStringLiteral("iconSize");
const QString keyThumbnailRemoteFiles = QStringLiteral("thumbnailRemoteFiles");
const QString keyThumbnailMaxFileMB = QStringLiteral("thumbnailMaxFileMB");
const QString keyVerifyCopies = QStringLiteral("verifyCopies");

// Snaps to the closest entry of iconSizes. A tie keeps the earlier candidate: the default first,
// otherwise the smaller size. So 160 gives 128 (both 128 and 192 are 32 away) and 80 gives 96
// (both 64 and 96 are 16 away). The result is always a member of iconSizes, which steppedIconSize
// relies on.
int nearestIconSize(std::optional<double> pixels)
{
    if (!pixels)
        return AppSettings::defaultIconSize;
    int best = AppSettings::defaultIconSize;
    for (int size : AppSettings::iconSizes)
        if (std::abs(size - *pixels) < std::abs(best - *pixels))
            best = size;
    return best;
}

// Rounds before clamping, so 0.4 becomes 0 and then 1, 2.5 becomes 3, and 5000 becomes 4096.
int clampedMaxFileMB(std::optional<double> megabytes)
{
    if (!megabytes)
        return AppSettings::defaultThumbnailMaxFileMB;
    return int(std::clamp(std::round(*megabytes), 1.0, 4096.0));
}

// Text-based stores hand booleans back as text; anything that is not clearly
// a boolean counts as missing rather than as true (QVariant's reading).
bool readBool(const QSettings& store, const QString& key, bool fallback)
{
    const QVariant value = store.value(key);
    // The store may hand back a typed value or text, depending on how it was written.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Any nonzero integer counts as true.
        return value.toLongLong() != 0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Matching ignores case and surrounding spaces, so " TRUE " reads as true, while "yes"
        // falls back.
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        break;
    }
    default:
        break;
    }
    // Also reached for a missing key and for other types, a double among them.
    return fallback;
}

// Missing keys and non-numeric text fail the conversion; infinities and NaN are refused too, so
// every caller gets either nothing or a finite number.
std::optional<double> readFinite(const QSettings& store, const QString& key)
{
    bool ok = false;
    const double number = store.value(key).toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// Whole points within the Settings window's stepper. A size that is not a
// finite number above 0 means nothing and is the default.
double clampedFontSize(std::optional<double> points)
{
    // The finiteness check matters for setFontSize, whose raw argument skips readFinite; NaN also
    // fails the > 0 test. For example, 9.6 rounds to 10, 25 clamps to 20, and 0 or -3 give 13.
    if (!points || !std::isfinite(*points) || !(*points > 0))
        return AppSettings::defaultFontSize;
    return std::clamp(std::round(*points), double(AppSettings::minFontSize), double(AppSettings::maxFontSize));
}

// A split leaves something on both sides; 0, 1 and beyond mean nothing.
double checkedSplitFraction(std::optional<double> fraction)
{
    // NaN fails both comparisons and so gets the default; 0.3 is kept, while 1.0 gives 0.5.
    return fraction && *fraction > 0 && *fraction < 1 ? *fraction : AppSettings::defaultPaneSplitFraction;
}

}  // namespace

AppSettings::AppSettings(QSettings& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    // Loading here sets the fields directly, so the object is ready at once and no change signal
    // fires for the initial values.
    load();
}

void AppSettings::load()
{
    const QVariant fontName = m_defaults.value(keyMonospacedFontName);
    // The name is not checked against installed fonts here; effectiveFontName does that each time
    // it is asked, so a font installed later becomes usable.
    if (fontName.isValid())
        m_monospacedFontName = fontName.toString();
    m_fontSize = clampedFontSize(readFinite(m_defaults, keyFontSize));
    // Any text that is not one of the three raw values, a missing key included, gives system.
    m_language = appLanguageFromRawValue(m_defaults.value(keyLanguage).toString()).value_or(AppLanguage::system);
    m_showHidden = readBool(m_defaults, keyShowHidden, false);
    m_confirmBeforeTrash = readBool(m_defaults, keyConfirmBeforeTrash, true);
    m_floatOnTop = readBool(m_defaults, keyFloatOnTop, false);
    m_paneSplitFraction = checkedSplitFraction(readFinite(m_defaults, keyPaneSplitFraction));
    m_rightPaneHidden = readBool(m_defaults, keyRightPaneHidden, false);
    m_iconSize = nearestIconSize(readFinite(m_defaults, keyIconSize));
    m_thumbnailRemoteFiles = readBool(m_defaults, keyThumbnailRemoteFiles, false);
    m_thumbnailMaxFileMB = clampedMaxFileMB(readFinite(m_defaults, keyThumbnailMaxFileMB));
    m_verifyCopies = readBool(m_defaults, keyVerifyCopies, false);
}

void AppSettings::persist()
{
    // None removes the key rather than storing an empty name, so the next load leaves the name
    // unset.
    if (m_monospacedFontName)
        m_defaults.setValue(keyMonospacedFontName, *m_monospacedFontName);
    else
        m_defaults.remove(keyMonospacedFontName);
    // Every key is written, not only the one that changed, so the first assignment also rewrites
    // any damaged values with their cleaned form.
    m_defaults.setValue(keyFontSize, m_fontSize);
    m_defaults.setValue(keyLanguage, rawValue(m_language));
    m_defaults.setValue(keyShowHidden, m_showHidden);
    m_defaults.setValue(keyConfirmBeforeTrash, m_confirmBeforeTrash);
    m_defaults.setValue(keyFloatOnTop, m_floatOnTop);
    m_defaults.setValue(keyPaneSplitFraction, m_paneSplitFraction);
    m_defaults.setValue(keyRightPaneHidden, m_rightPaneHidden);
    m_defaults.setValue(keyIconSize, m_iconSize);
    m_defaults.setValue(keyThumbnailRemoteFiles, m_thumbnailRemoteFiles);
    m_defaults.setValue(keyThumbnailMaxFileMB, m_thumbnailMaxFileMB);
    m_defaults.setValue(keyVerifyCopies, m_verifyCopies);
    // QSettings otherwise writes later (or at exit); a crash would lose it.
    m_defaults.sync();
}

template <typename T>
void AppSettings::assign(T& member, const T& value, void (AppSettings::*changed)())
{
    // Compared before overwriting; only operator== is required of T.
    const bool differs = !(member == value);
    member = value;
    // Runs even when nothing changed, so the store is written and flushed on every call.
    persist();
    // The signal follows persist, so a slot that reads the store sees the new value.
    if (differs)
        emit(this->*changed)();
}

void AppSettings::setMonospacedFontName(const std::optional<QString>& name)
{
    // Computed before assign, which overwrites the member; the font signal follows
    // monospacedFontNameChanged.
    const bool differs = name != m_monospacedFontName;
    assign(m_monospacedFontName, name, &AppSettings::monospacedFontNameChanged);
    if (differs)
        emit uiFontChanged();
}

void AppSettings::setFontSize(double points)
{
    // Clamped first, so setting 25 while 20 is stored compares equal and emits nothing.
    points = clampedFontSize(points);
    const bool differs = points != m_fontSize;
    assign(m_fontSize, points, &AppSettings::fontSizeChanged);
    if (differs)
        emit uiFontChanged();
}

void AppSettings::setLanguage(AppLanguage language)
{
    assign(m_language, language, &AppSettings::languageChanged);
}

void AppSettings::setShowHidden(bool show)
{
    assign(m_showHidden, show, &AppSettings::showHiddenChanged);
}

void AppSettings::setConfirmBeforeTrash(bool confirm)
{
    assign(m_confirmBeforeTrash, confirm, &AppSettings::confirmBeforeTrashChanged);
}

void AppSettings::setFloatOnTop(bool floatOnTop)
{
    assign(m_floatOnTop, floatOnTop, &AppSettings::floatOnTopChanged);
}

void AppSettings::setPaneSplitFraction(double fraction)
{
    assign(m_paneSplitFraction, checkedSplitFraction(fraction), &AppSettings::paneSplitFractionChanged);
}

void AppSettings::setRightPaneHidden(bool hidden)
{
    assign(m_rightPaneHidden, hidden, &AppSettings::rightPaneHiddenChanged);
}

void AppSettings::setIconSize(int pixels)
{
    // For example, 100 stores 96.
    assign(m_iconSize, nearestIconSize(pixels), &AppSettings::iconSizeChanged);
}

int AppSettings::steppedIconSize(int size, int steps)
{
    const int count = int(std::size(iconSizes));
    // nearestIconSize always returns an entry of iconSizes, so find always hits; for example, 100
    // snaps to 96 at index 2.
    const int at = int(std::find(std::begin(iconSizes), std::end(iconSizes), nearestIconSize(size)) - std::begin(iconSizes));
    // From index 2, two steps reach 192, while ten steps stop at the last entry, 256, and a step
    // of -9 stops at 48.
    return iconSizes[std::clamp(at + steps, 0, count - 1)];
}

void AppSettings::setThumbnailRemoteFiles(bool allowed)
{
    // Both thumbnail setters share one signal, so a listener re-reads both values.
    assign(m_thumbnailRemoteFiles, allowed, &AppSettings::thumbnailRulesChanged);
}

void AppSettings::setThumbnailMaxFileMB(int megabytes)
{
    // The int converts into the optional<double> the clamp helper takes.
    assign(m_thumbnailMaxFileMB, clampedMaxFileMB(megabytes), &AppSettings::thumbnailRulesChanged);
}

void AppSettings::setVerifyCopies(bool verify)
{
    assign(m_verifyCopies, verify, &AppSettings::verifyCopiesChanged);
}

std::optional<QString> AppSettings::effectiveFontName() const
{
    // Qt substitutes another family for any unknown name instead of failing,
    // so existence is checked against the installed families.
    if (m_monospacedFontName && QFontDatabase::families().contains(*m_monospacedFontName)
        && QFontDatabase::isFixedPitch(*m_monospacedFontName))
        return m_monospacedFontName;
    return std::nullopt;
}

QFont AppSettings::uiFont() const
{
    QFont font;
    if (const auto name = effectiveFontName()) {
        font = QFont(*name);
        // Asks the font matcher to prefer a monospaced face if the named family cannot be matched
        // exactly.
        font.setStyleHint(QFont::Monospace);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    }
    // Size and weight are applied after either branch, overriding whatever the system fixed font
    // brought with it.
    font.setPointSizeF(m_fontSize);
    font.setWeight(QFont::Normal);
    return font;
}

QStringList AppSettings::installedFixedPitchFontNames()
{
    QStringList names;
    for (const QString& family : QFontDatabase::families()) {
        // Private families are left out of the list offered to the user.
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
            names.append(family);
    }
    // QString's operator< compares code units, so the order is case-sensitive; sorting first lets
    // removeDuplicates drop adjacent repeats.
    std::sort(names.begin(), names.end());
    names.removeDuplicates();
    return names;
}

namespace {

// Owns the temporary folder of a session-only store; a child of that store,
// so the folder goes only after the store's last write.
class TemporaryFolderOwner : public QObject {
public:
    // Created with the owner; its folder and contents are removed when the owner is destroyed.
    QTemporaryDir folder;
};

bool isSafeToRead(const QString& filePath)
{
    // stat, not open: opening a FIFO would wait for a writer, and opening a
    // device may have effects of its own. Once, at start-up, before any window
    // exists, and on the file QSettings is about to read there anyway.
    struct stat st {};
    // stat follows symbolic links, so a link to a small regular file passes.
    if (::stat(QFile::encodeName(filePath).constData(), &st) != 0)
        return errno == ENOENT;  // a store not yet written is created later
    // A file of exactly maxPreferencesFileSize bytes (4 * 1024 * 1024 = 4194304) is still
    // accepted.
    return S_ISREG(st.st_mode) && st.st_size <= maxPreferencesFileSize;
}

}  // namespace

std::unique_ptr<QSettings> preferencesAt(const QString& filePath)
{
    if (isSafeToRead(filePath))
        return std::make_unique<QSettings>(filePath, QSettings::NativeFormat);
    qWarning("The settings file %s is not a regular file of a sensible size; using the defaults for this session",
             qUtf8Printable(filePath));
    auto* owner = new TemporaryFolderOwner;
    // The file does not exist yet inside the new folder, so the store starts empty and every value
    // loads as its default.
    auto store = std::make_unique<QSettings>(owner->folder.filePath(QStringLiteral("Corvane.conf")),
                                             QSettings::NativeFormat);
    // QSettings is a QObject, so destroying the store destroys the owner as its child, and the
    // folder goes with it.
    owner->setParent(store.get());
    return store;
}

std::unique_ptr<QSettings> userPreferences()
{
    // The one file is named outright: QSettings would otherwise also read
    // organisation-wide and system-wide files, each of which could hang it.
    return preferencesAt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/Corvane/Corvane.conf"));
}

}  // namespace corvane
