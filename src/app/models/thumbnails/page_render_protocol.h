#pragma once

// How the app and its page renderer (corvane-render) talk: the app runs
//     corvane-render WIDTH HEIGHT
// with a PDF as standard input; the renderer writes the first page, fitted
// into WIDTH × HEIGHT pixels on white, as PNG to standard output, with the
// page's size in points ("612 792") as the text pageTextKey, and exits 0. It
// exits non-zero when the document cannot be read. Both sides include this.
namespace corvane::PageRenderProtocol {

inline constexpr const char* programName = "corvane-render";
inline constexpr const char* pageTextKey = "PagePoints";
// The largest page rendered, per side: the callers ask for screen sizes.
inline constexpr int maxSide = 8192;

}  // namespace corvane::PageRenderProtocol
