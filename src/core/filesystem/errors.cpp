/*
 * Gives Corvane's own Error codes an error category with user-facing messages, and throws
 * filesystem_error for either errno or such a code. It also turns a caught exception into a line
 * of text for a person. make_error_code ties each Error to the single category object, so an Error
 * converts to std::error_code. describeError takes the reason from the code's message and adds the
 * sizes for a NotEnoughSpaceError. It then puts the item's name in front, using an
 * ItemEntryError's shown path rather than the last path component.
 */
#include "core/filesystem/errors.h"

#include <cerrno>
#include <cstring>

#include "core/listing/file_item.h"
#include "core/text/text_format.h"

namespace corvane {

namespace {

class CorvaneCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "corvane"; }
    std::string message(int code) const override
    {
        switch (static_cast<Error>(code)) {
        case Error::fileReadCorruptFile:
            return "The file couldn't be opened because it isn't in the correct format.";
        case Error::fileWriteUnknown:
            return "The file couldn't be saved.";
        case Error::fileWriteFileExists:
            return "The file couldn't be saved because a file with the same name already exists.";
        case Error::fileWriteInvalidFileName:
            return "The name is not a valid file name.";
        case Error::folderIntoItself:
            return "A folder can't be copied or moved into itself.";
        case Error::replaceContainingFolder:
            return "An item can't replace the folder that contains it.";
        case Error::archiveEncrypted:
            return "The archive is encrypted; Corvane doesn't extract encrypted archives.";
        case Error::notEnoughSpace:
            return "There isn't enough free space on the destination.";
        case Error::trashRefusedProtected:
            return "The root folder, the home folder and the folders that hold it can't be moved to the trash.";
        case Error::trashRefusedHoldsTrash:
            return "A folder that holds the trash can't be moved to the trash.";
        case Error::trashRestoreSourceKept:
            return "The item can't be removed from the trash, so it was not restored; no copy was left.";
        case Error::copyChangedSince:
            return "The copy was changed after it was made, so it was kept.";
        case Error::leftAtSource:
            return "The item appeared or changed while it was being moved, so it was left where it was.";
        case Error::copyDiffers:
            return "The copy read back differs from its original, so it was not kept.";
        case Error::copySourceChanged:
            return "The original changed while it was being copied, so the copy was not kept.";
        case Error::renamedItemReplaced:
            return "Another item holds the new name now, so it was left as it is.";
        }
        // An int that matches no enumerator falls out of the switch and gets the numeric message.
        return "Unknown error " + std::to_string(code);
    }
};

}  // namespace

const std::error_category& corvaneCategory() noexcept
{
    // A single static instance, built on first call; error_category equality compares addresses,
    // so every Corvane code must refer to this one object.
    static const CorvaneCategory category;
    return category;
}

std::error_code make_error_code(Error e) noexcept
{
    return {static_cast<int>(e), corvaneCategory()};
}

void throwErrno(const char* what, const std::filesystem::path& p)
{
    // errno is read here, so this must be called straight after the failing call, before anything
    // that can change errno.
    throw std::filesystem::filesystem_error(what, p, std::error_code(errno, std::generic_category()));
}

void throwErrno(const char* what, const std::filesystem::path& p1, const std::filesystem::path& p2)
{
    throw std::filesystem::filesystem_error(what, p1, p2,
                                            std::error_code(errno, std::generic_category()));
}

void throwError(std::error_code code, const char* what, const std::filesystem::path& p)
{
    throw std::filesystem::filesystem_error(what, p, code);
}

// Error::notEnoughSpace becomes an error_code through the is_error_code_enum specialization and
// make_error_code.
NotEnoughSpaceError::NotEnoughSpaceError(const std::string& what, const std::filesystem::path& destination,
                                         std::uint64_t needed, std::uint64_t available)
    : std::filesystem::filesystem_error(what, destination, Error::notEnoughSpace),
      m_needed(needed),
      m_available(available)
{
}

QString describeError(const std::filesystem::filesystem_error& error)
{
    // The reason comes from the error code alone: what() repeats the paths in
    // a form meant for logs, not for people.
    QString reason = QString::fromLocal8Bit(error.code().message());
    if (auto space = dynamic_cast<const NotEnoughSpaceError*>(&error)) {
        auto size = [](std::uint64_t bytes) {
            // Sizes above INT64_MAX are clamped before the signed cast, so a huge unsigned size
            // cannot turn negative.
            return formatFileSize(static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX)));
        };
        reason += QStringLiteral(" The contents need %1; %2 are free.").arg(size(space->needed()), size(space->available()));
    }
    // With no path, the text is the reason alone, such as "Permission denied".
    if (error.path1().empty())
        return reason;
    const auto* entry = dynamic_cast<const ItemEntryError*>(&error);
    const std::string name = entry ? entry->shownPath() : lastComponent(error.path1());
    // When no name comes out of either source, the whole native path is shown instead.
    const QString item = QStringLiteral("“%1”").arg(displayName(name.empty() ? error.path1().native() : name));
    return QStringLiteral("%1: %2").arg(item, reason);
}

QString describeError(const std::exception& error)
{
    // Filesystem errors get the form that names the item; any other exception shows its what()
    // text.
    if (auto fsError = dynamic_cast<const std::filesystem::filesystem_error*>(&error))
        return describeError(*fsError);
    return QString::fromLocal8Bit(error.what());
}

}  // namespace corvane
