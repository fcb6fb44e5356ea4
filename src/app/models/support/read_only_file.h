#pragma once

#include <memory>

#include <QFile>

#include "core/listing/file_item.h"

namespace corvane {

// A read-only QFile over a POSIX descriptor, so names that are not valid
// UTF-8 open too; never blocks on a FIFO. Null when it cannot be opened.
std::unique_ptr<QFile> openForReading(const Path& file);

}  // namespace corvane
