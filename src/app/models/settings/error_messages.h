#pragma once

// Failure messages in the user's language.
//
// The core reports failures as std::filesystem::filesystem_error carrying
// either the operating system's errno or one of Corvane's own codes (Error,
// core/errors.h), with the path(s) involved; its texts are English and meant
// for logs. The models turn those into what the user reads, naming the item
// and the reason, through the string table:
//
//     catch (const std::exception& e) { setErrorMessage(localizedErrorMessage(e)); }
//
// The one-argument forms use the table in force for messages, which
// LocalizationProvider keeps in step with the language setting (before any
// provider exists, the system's preferred language decides). Everything here
// is thread-safe: listings and transfers fail on worker threads.

#include <exception>
#include <functional>
#include <system_error>

#include <QString>

#include "app/models/settings/localization.h"
#include "core/filesystem/errors.h"
#include "core/listing/file_item.h"

namespace corvane {

Localization messageLocalization();
void setMessageLocalization(const Localization& loc);
// Back to the system's preferred language (when the provider goes).
void resetMessageLocalization();

QString localizedErrorMessage(const std::exception& error, const Localization& loc);
QString localizedErrorMessage(const std::exception& error);
// How a message names a path the failure carries, where the path is not what
// the user knows the item by (the trash names an item by the name it had
// before it was trashed, not by its place in the trash's storage).
using ShownPath = std::function<Path(const Path&)>;
QString localizedErrorMessage(const std::exception& error, const Localization& loc, const ShownPath& shown);
// The same for a failure carried across threads; empty for none, or for one
// that is not a std::exception.
QString localizedErrorMessage(const std::exception_ptr& error);

// One of Corvane's own failures about `item` (and `other`, where the message
// names two items, as replacing a folder by an item inside it does).
QString localizedErrorMessage(Error code, const Path& item, const Localization& loc, const Path& other = {});

// The reason part for an operating-system error ("Permission denied"): the
// common ones from the table, the rest as the system words them.
QString localizedReason(std::error_code code, const Localization& loc);

// How a message names an item: a relative path (inside the item being copied,
// say) as it is, otherwise the last component, so "notes.txt" rather than the
// whole path; a name that is not valid UTF-8 shows U+FFFD for the bad bytes.
QString itemNameForMessage(const Path& item);

}  // namespace corvane
