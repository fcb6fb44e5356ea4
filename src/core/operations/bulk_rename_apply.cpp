#include <cerrno>

#include <QUuid>

#include "core/filesystem/errors.h"
#include "core/filesystem/file_system_service.h"
#include "core/filesystem/move_no_replace.h"

namespace corvane {

namespace {

// "/a/b/" names the same item as "/a/b"; its folder is "/a" either way.
Path withoutTrailingSlash(const Path& url)
{
    std::string s = url.native();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return Path(std::move(s));
}

// A hidden name unique per item: ".cvrename-" and an upper-case UUID.
Path temporaryName(const Path& url)
{
    const QByteArray uuid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    return url.parent_path() / (".cvrename-" + uuid.toStdString());
}

bool isPlainName(const std::string& name)
{
    return name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

struct Parked {
    Path original;
    Path temporary;
    std::string newName;
};

// After a failure: nothing may stay under its hidden temporary name. Each
// parked item goes back to its old name or, when that is taken (another item
// of the batch has it now), on to its new name. An item that can take neither
// stays parked rather than replacing anything.
void unpark(const std::vector<Parked>& parked, std::size_t from)
{
    for (std::size_t i = from; i < parked.size(); ++i) {
        const Parked& p = parked[i];
        if (moveNoReplace(p.temporary, p.original) != 0)
            moveNoReplace(p.temporary, p.temporary.parent_path() / p.newName);
    }
}

}  // namespace

void FileSystemService::applyBulkRename(const std::vector<RenamePair>& pairs) const
{
    std::vector<RenamePair> work;
    for (const RenamePair& pair : pairs) {
        if (pair.newName.empty() || pair.newName == lastComponent(pair.url))
            continue;
        // A separator would move the item out of its folder.
        if (!isPlainName(pair.newName))
            throwError(std::make_error_code(std::errc::invalid_argument), "cannot rename", pair.url);
        work.push_back({withoutTrailingSlash(pair.url), pair.newName});
    }

    std::vector<Parked> parked;
    parked.reserve(work.size());
    for (const RenamePair& pair : work) {
        const Path temporary = temporaryName(pair.url);
        if (const int error = moveNoReplace(pair.url, temporary)) {
            unpark(parked, 0);
            throwError(std::error_code(error, std::generic_category()), "cannot rename", pair.url);
        }
        parked.push_back({pair.url, temporary, pair.newName});
    }
    for (std::size_t i = 0; i < parked.size(); ++i) {
        const Path destination = parked[i].temporary.parent_path() / parked[i].newName;
        if (const int error = moveNoReplace(parked[i].temporary, destination)) {
            unpark(parked, i);
            throw std::filesystem::filesystem_error("cannot rename", destination, parked[i].original,
                                                    std::error_code(error, std::generic_category()));
        }
    }
}

}  // namespace corvane
