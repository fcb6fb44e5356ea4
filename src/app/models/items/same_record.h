#pragma once

#include "core/file_item.h"

namespace corvane {

// FileItem's == with the locations compared as bytes. The same answer for
// records of one folder's listings, and much cheaper over 100,000 of them:
// comparing paths walks their components one by one.
inline bool sameRecord(const FileItem& a, const FileItem& b)
{
    return a.size == b.size && a.modificationDate == b.modificationDate && a.isDirectory == b.isDirectory
        && a.isSymbolicLink == b.isSymbolicLink && a.name == b.name && a.url.native() == b.url.native();
}

inline bool sameRecords(const FileItemList& a, const FileItemList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameRecord(a[i], b[i]))
            return false;
    return true;
}

}  // namespace corvane
