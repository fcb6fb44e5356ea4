#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include <QImage>
#include <QSize>
#include <QSizeF>

#include "core/listing/file_item.h"

namespace corvane {

// A PDF's first page, drawn by the page renderer program (corvane-render,
// next to the app's own binary) under time and memory limits: a hostile
// document costs that process, never the app, and no lock is held while it
// draws. Worker threads only: firstPage() blocks while the program runs.
namespace PageRenderer {

struct Limits {
    std::chrono::milliseconds timeout{8000};  // wall clock
    unsigned cpuSeconds = 8;
    std::uint64_t addressSpaceBytes = 640ULL << 20;
};

struct Page {
    QImage image;  // opaque, on white; at most the bound asked for
    QSizeF points; // the page's own size in points (1/72 inch)
};

// The first page of `file` fitted into `bound` (keeping its aspect ratio);
// nothing when it is no readable PDF, the renderer is missing, breaks a
// limit or gives anything but a picture of the right size, or `cancelled`
// is set meanwhile.
std::optional<Page> firstPage(const Path& file, QSize bound, const std::atomic<bool>& cancelled,
                              const Limits& limits = {});

// The renderer program: in the folder of the running executable.
Path program();

}  // namespace PageRenderer

}  // namespace corvane
