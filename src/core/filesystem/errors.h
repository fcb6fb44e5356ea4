#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include <QString>

namespace corvane {

// Errors made by Corvane itself. Everything else that fails in the core is the
// operating system's error, thrown unchanged as std::filesystem::filesystem_error
// carrying the errno code and the path(s) involved.
enum class Error {
    fileReadCorruptFile = 259,  // an archive that cannot be extracted
    fileWriteUnknown = 512,     // a file or archive that could not be written
    fileWriteFileExists = 516,  // creating a file whose name is taken
    fileWriteInvalidFileName = 514,  // a name that cannot name an item ("", ".", "..", or holding "/")
    folderIntoItself = 10001,        // copying or moving a folder into itself or below itself
    replaceContainingFolder = 10002, // replacing a folder that holds the item being transferred
    archiveEncrypted = 10003,        // an archive whose entries are encrypted
    notEnoughSpace = 10004,          // an archive whose contents would not fit on the destination
    trashRefusedProtected = 10005,   // trashing "/", the home folder or a folder above it
    trashRefusedHoldsTrash = 10006,  // trashing a folder that holds the trash that would receive it
    trashRestoreSourceKept = 10007,  // restoring across file systems an item that cannot leave the trash
    copyChangedSince = 10008,        // undoing a copy whose copy was changed after it was made
    leftAtSource = 10009,            // an entry that appeared or changed at the source while it was moved
    copyDiffers = 10010,             // a copy read back that differs from its source (path1 source, path2 copy)
    copySourceChanged = 10011,       // a source written while it was copied, so its copy cannot be checked (path1 source, path2 copy)
    renamedItemReplaced = 10020,     // undoing a rename whose new name now holds another item
};

const std::error_category& corvaneCategory() noexcept;
std::error_code make_error_code(Error e) noexcept;

// A failure on an entry inside an item being copied or moved. A bare name
// may occur many times in a tree, so the entry is shown by its path from the
// item's folder ("docs/2019/f5"); path1() keeps the full path.
class ItemEntryError : public std::filesystem::filesystem_error {
public:
    ItemEntryError(const std::filesystem::filesystem_error& error, std::string shownPath)
        : std::filesystem::filesystem_error(error), m_shownPath(std::move(shownPath))
    {
    }
    const std::string& shownPath() const { return m_shownPath; }

private:
    std::string m_shownPath;
};

// Throws filesystem_error for the current errno (or the given code).
[[noreturn]] void throwErrno(const char* what, const std::filesystem::path& p);
[[noreturn]] void throwErrno(const char* what, const std::filesystem::path& p1,
                             const std::filesystem::path& p2);
[[noreturn]] void throwError(std::error_code code, const char* what,
                             const std::filesystem::path& p);

// Error::notEnoughSpace at `destination`, with both sizes in bytes for the
// message.
class NotEnoughSpaceError : public std::filesystem::filesystem_error {
public:
    NotEnoughSpaceError(const std::string& what, const std::filesystem::path& destination, std::uint64_t needed,
                        std::uint64_t available);
    std::uint64_t needed() const { return m_needed; }
    std::uint64_t available() const { return m_available; }

private:
    std::uint64_t m_needed;
    std::uint64_t m_available;
};

// The text shown to a user for a failure: names the item and the reason,
// for example "“notes.txt”: Permission denied".
QString describeError(const std::filesystem::filesystem_error& error);
QString describeError(const std::exception& error);

}  // namespace corvane

template <>
struct std::is_error_code_enum<corvane::Error> : std::true_type {};
