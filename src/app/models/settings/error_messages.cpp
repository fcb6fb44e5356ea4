/*
 * Turns failures from the core into text in the user's language. A std::exception is dispatched on
 * its dynamic type: filesystem errors carrying Corvane's own category go through ownKey and the
 * Error overload, errno values through reasonKey and localizedReason, and anything unknown keeps
 * the system's or exception's own wording. The table used by the one-argument forms comes from
 * messageLocalization, which reads the language stored in the atomic g_messageLanguage by
 * setMessageLocalization and resetMessageLocalization.
 */
#include "app/models/settings/error_messages.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#include <QLocale>

#include "core/text/text_format.h"

namespace corvane {

namespace {

// -1 until set: the system's preferred language decides.
std::atomic<int> g_messageLanguage{-1};

std::optional<L10nKey> reasonKey(std::error_code code)
{
    // Only these two categories carry errno numbers; the same number in another category means
    // something else.
    if (code.category() != std::generic_category() && code.category() != std::system_category())
        return std::nullopt;
    switch (code.value()) {
    case EACCES:
    case EPERM:
        return L10nKey::reasonPermissionDenied;
    case ENOENT:
        return L10nKey::reasonNoSuchItem;
    case EEXIST:
        return L10nKey::reasonItemExists;
    case ENOSPC:
        return L10nKey::reasonNoSpace;
    case EDQUOT:
        return L10nKey::reasonQuotaExceeded;
    case EROFS:
        return L10nKey::reasonReadOnly;
    case ENAMETOOLONG:
        return L10nKey::reasonNameTooLong;
    case ENOTEMPTY:
        return L10nKey::reasonFolderNotEmpty;
    case ENOTDIR:
        return L10nKey::reasonNotAFolder;
    case EISDIR:
        return L10nKey::reasonIsAFolder;
    case EBUSY:
    case ETXTBSY:
        return L10nKey::reasonBusy;
    case EIO:
        return L10nKey::reasonInputOutput;
    case ELOOP:
        return L10nKey::reasonTooManyLinks;
    case EFBIG:
        return L10nKey::reasonFileTooLarge;
    case ECANCELED:
        return L10nKey::reasonCancelled;
    case EXDEV:
        return L10nKey::reasonCrossDevice;
    default:
        // Unlisted errno values get no key, and the caller uses the system's wording instead.
        return std::nullopt;
    }
}

std::optional<L10nKey> ownKey(Error code)
{
    switch (code) {
    case Error::fileReadCorruptFile:
        return L10nKey::errorCorruptFileFormat;
    case Error::fileWriteUnknown:
        return L10nKey::errorWriteUnknownFormat;
    case Error::fileWriteFileExists:
        return L10nKey::errorFileExistsFormat;
    case Error::fileWriteInvalidFileName:
        return L10nKey::errorInvalidNameFormat;
    case Error::folderIntoItself:
        return L10nKey::errorIntoItselfFormat;
    case Error::replaceContainingFolder:
        return L10nKey::errorReplaceContainingFolderFormat;
    case Error::archiveEncrypted:
        return L10nKey::errorArchiveEncryptedFormat;
    case Error::notEnoughSpace:
        return L10nKey::errorNotEnoughSpaceFormat;
    case Error::trashRefusedProtected:
        return L10nKey::errorTrashProtectedFormat;
    case Error::trashRefusedHoldsTrash:
        return L10nKey::errorTrashHoldsTrashFormat;
    case Error::trashRestoreSourceKept:
        return L10nKey::errorTrashRestoreSourceKeptFormat;
    case Error::copyChangedSince:
        return L10nKey::errorCopyChangedSinceFormat;
    case Error::leftAtSource:
        return L10nKey::errorLeftAtSourceFormat;
    case Error::copyDiffers:
        return L10nKey::errorCopyDiffersFormat;
    case Error::copySourceChanged:
        return L10nKey::errorCopySourceChangedFormat;
    case Error::renamedItemReplaced:
        return L10nKey::errorRenamedItemReplacedFormat;
    }
    // An Error without a case here keeps the English text from its error category.
    return std::nullopt;
}

}  // namespace

Localization messageLocalization()
{
    // Relaxed ordering is enough because a single int is all that is shared.
    const int language = g_messageLanguage.load(std::memory_order_relaxed);
    if (language == static_cast<int>(AppLanguage::japanese))
        return Localization::japanese();
    if (language == static_cast<int>(AppLanguage::english))
        return Localization::english();
    // A function-local static, so it is initialised once, thread-safely, on first use; later
    // changes to the system's languages are not seen. Stored values other than japanese or
    // english, system's own value included, land here.
    static const Localization fromSystem = Localization::resolve(AppLanguage::system, QLocale::system().uiLanguages());
    return fromSystem;
}

void setMessageLocalization(const Localization& loc)
{
    // Only the language is kept, not the object, so messageLocalization rebuilds the table from it
    // on each call.
    g_messageLanguage.store(static_cast<int>(loc.language()), std::memory_order_relaxed);
}

void resetMessageLocalization()
{
    g_messageLanguage.store(-1, std::memory_order_relaxed);
}

QString itemNameForMessage(const Path& item)
{
    // A relative path, such as an entry inside a copied folder, is shown whole.
    if (item.is_relative())
        return displayPath(item);
    const std::string name = lastComponent(item);
    // When the last component is empty, the whole native path is shown instead of nothing.
    return displayName(name.empty() ? item.native() : name);
}

QString localizedReason(std::error_code code, const Localization& loc)
{
    if (const auto key = reasonKey(code))
        return loc.text(*key);
    // The system's message is decoded from the local 8-bit encoding.
    return QString::fromLocal8Bit(code.message());
}

QString localizedErrorMessage(Error code, const Path& item, const Localization& loc, const Path& other)
{
    const auto key = ownKey(code);
    // Codes without a table entry use the category's English message.
    if (!key)
        return QString::fromLocal8Bit(make_error_code(code).message());
    // A refused name is shown exactly as typed, even with a "/" in it.
    if (code == Error::fileWriteInvalidFileName)
        return loc.format(*key, displayName(item.native()), itemNameForMessage(other));
    // A copy and its original usually share their name: only their folders tell them apart.
    if (code == Error::copyDiffers)
        return loc.format(*key, displayPath(item), displayPath(other));
    return loc.format(*key, itemNameForMessage(item), itemNameForMessage(other));
}

QString localizedErrorMessage(const std::exception& error, const Localization& loc)
{
    // The identity mapping: every path is shown as carried.
    return localizedErrorMessage(error, loc, [](const Path& path) { return path; });
}

QString localizedErrorMessage(const std::exception& error, const Localization& loc, const ShownPath& shown)
{
    const auto* fsError = dynamic_cast<const std::filesystem::filesystem_error*>(&error);
    if (fsError == nullptr) {
        // A system_error that is not a filesystem_error has no path, so only the reason is shown.
        if (const auto* systemError = dynamic_cast<const std::system_error*>(&error))
            return localizedReason(systemError->code(), loc);
        return QString::fromLocal8Bit(error.what());
    }
    const std::error_code code = fsError->code();
    // Tested before the generic branch for Corvane's category, so a shortage gets the form that
    // states both sizes.
    if (const auto* space = dynamic_cast<const NotEnoughSpaceError*>(fsError)) {
        return loc.format(L10nKey::errorNotEnoughSpaceSizesFormat, itemNameForMessage(shown(space->path1())),
                          formatFileSize(static_cast<std::int64_t>(space->needed())),
                          formatFileSize(static_cast<std::int64_t>(space->available())));
    }
    // An entry inside a copied item is named by its path within that item,
    // unless the caller names the item otherwise (a trashed item is shown by
    // its own name, not by its name in the trash's storage).
    if (const auto* entry = dynamic_cast<const ItemEntryError*>(fsError); entry && code.category() != corvaneCategory()) {
        const Path mapped = shown(fsError->path1());
        // The caller's mapping wins when it changed the path; otherwise the entry is named by its
        // path within the copied item.
        const Path named = mapped != fsError->path1() ? mapped : Path(entry->shownPath());
        return loc.format(L10nKey::errorItemFormat, displayPath(named), localizedReason(code, loc));
    }
    // Corvane's own codes are cast back to Error, and each path is passed through shown first; an
    // absent second path stays empty rather than being mapped.
    if (code.category() == corvaneCategory())
        return localizedErrorMessage(static_cast<Error>(code.value()), shown(fsError->path1()), loc,
                                     fsError->path2().empty() ? Path() : shown(fsError->path2()));
    const QString reason = localizedReason(code, loc);
    // Of a rename or move onto a taken name, the item that exists is the
    // destination: that is the name the user must change.
    const Path& failed = code == std::errc::file_exists && !fsError->path2().empty() ? fsError->path2() : fsError->path1();
    const Path named = shown(failed);
    // With no path to name, only the reason is shown.
    if (named.empty())
        return reason;
    return loc.format(L10nKey::errorItemFormat, itemNameForMessage(named), reason);
}

QString localizedErrorMessage(const std::exception& error)
{
    return localizedErrorMessage(error, messageLocalization());
}

QString localizedErrorMessage(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        // Rethrowing recovers the exception's type for the std::exception overload; anything else
        // is swallowed and yields empty text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return localizedErrorMessage(e);
    } catch (...) {
    }
    return {};
}

}  // namespace corvane
