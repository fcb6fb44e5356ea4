#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Which archives Extract is offered for, told by the name's ending (in any
// case), and the name their contents take when they need a folder.
namespace ArchiveNames {

enum class Kind {
    none,
    zip,     // read through its central directory
    stream,  // tar (plain, gzip, bzip2, xz, zstd), 7z, rar: read as libarchive reads them
};

Kind kindOf(std::string_view name);

// The name without its archive ending: "Docs.zip" and "Docs.tar.gz" give
// "Docs", "src.tgz" gives "src". A name that is only an ending stays whole.
std::string stem(std::string_view name);

}  // namespace ArchiveNames

}  // namespace corvane
