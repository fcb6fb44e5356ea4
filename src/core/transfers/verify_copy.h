#pragma once

#include "core/filesystem/job_control.h"
#include "core/listing/file_item.h"

// Reading a finished copy back before it takes its name. Internal to the
// core, used by ItemTransfer; synchronous, may run on any thread.
namespace corvane::ItemTransfer {

// Reads back every regular file of `copy`, an item just copied from
// `source` (a file, or a folder tree whose entries carry the same names),
// and compares each with its source file by a 64-bit xxHash of its bytes.
// The copy is read past the page cache where the file system allows
// (O_DIRECT); elsewhere its cached pages are written out and dropped first,
// so what is compared is what the disk holds, not what was just written to
// memory. A copy must have its source's length: a copy of another length
// differs, unless the source's modification time is no longer the one the
// copy took from it, in which case the source was written while it was
// copied (Error::copySourceChanged, path1 the source, path2 the copy as
// shown). Links, folders and special files are left as they are; entries of the
// source that the copy left out are not looked for.
//
// A difference throws filesystem_error Error::copyDiffers with path1 the
// source file and path2 the copied file as the user will find it: below
// `shown` (the name the copy is about to take) rather than the temporary
// name it has. A failure to read either side throws its errno naming that
// side. Pausing and cancellation are honoured between chunks.
void verifyCopy(const Path& source, const Path& copy, const Path& shown, const JobControl* control);

}  // namespace corvane::ItemTransfer
