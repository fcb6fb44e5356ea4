#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "core/listing/file_item.h"

class QMimeData;

namespace corvane {

// file:// URIs built from and parsed to the path's bytes (percent-encoded), so
// names that are not valid UTF-8 survive the clipboard and drag and drop.
namespace FileUri {

QByteArray encode(const Path& path);
// A local path for "file:///p" or "file://localhost/p"; nothing for other
// schemes, other hosts, relative forms, malformed escapes or an escaped NUL.
std::optional<Path> decode(QByteArrayView uri);

// The bytes of percent-encoded text; nothing when a "%" is not followed by
// two hex digits or an escape stands for NUL (no path can hold one, and
// keeping it would cut the path short wherever it is used as a C string).
std::optional<std::string> decodePercent(std::string_view text);

// The file part of a clipboard or drag payload, in the formats Linux file
// managers exchange: text/uri-list, text/plain (the paths),
// x-special/gnome-copied-files ("copy"/"cut" then one URI per line) and
// application/x-kde-cutselection ("1" for a cut).
void writeFiles(QMimeData& mime, const std::vector<Path>& paths, bool cut);

struct FileList {
    std::vector<Path> paths;
    bool cut = false;  // marked as cut by the program that wrote it
};
// Reads the files of a payload (GNOME list first, then text/uri-list);
// empty when it holds no local files.
FileList readFiles(const QMimeData& mime);

}  // namespace FileUri

}  // namespace corvane
