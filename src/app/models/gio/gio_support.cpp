#include "app/models/gio/gio_support.h"

#include <cerrno>

#include "app/models/settings/error_messages.h"

namespace corvane::gio {

std::error_code systemCodeOf(const Error& error)
{
    if (!error || error.get()->domain != G_IO_ERROR)
        return {};
    const auto code = [](int value) { return std::make_error_code(static_cast<std::errc>(value)); };
    switch (error.get()->code) {
    case G_IO_ERROR_NOT_FOUND: return code(ENOENT);
    case G_IO_ERROR_EXISTS: return code(EEXIST);
    case G_IO_ERROR_IS_DIRECTORY: return code(EISDIR);
    case G_IO_ERROR_NOT_DIRECTORY: return code(ENOTDIR);
    case G_IO_ERROR_NOT_EMPTY: return code(ENOTEMPTY);
    case G_IO_ERROR_FILENAME_TOO_LONG: return code(ENAMETOOLONG);
    case G_IO_ERROR_NO_SPACE: return code(ENOSPC);
    case G_IO_ERROR_READ_ONLY: return code(EROFS);
    case G_IO_ERROR_PERMISSION_DENIED: return code(EACCES);
    case G_IO_ERROR_CANCELLED: return code(ECANCELED);
    case G_IO_ERROR_BUSY: return code(EBUSY);
    case G_IO_ERROR_TOO_MANY_LINKS: return code(ELOOP);
    default: return {};
    }
}

QString reason(const Error& error, const Localization& loc)
{
    if (const std::error_code code = systemCodeOf(error))
        return localizedReason(code, loc);
    return error.message();
}

QString takeString(char* text) {
    QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

}  // namespace corvane::gio
