#pragma once

#include <vector>

#include "core/listing/file_item.h"

namespace corvane {

// The back/forward history of one tab. Locations compare by plain path
// equality: no normalisation, no symlink resolution.
class NavigationHistory {
public:
    explicit NavigationHistory(Path url) : m_current(std::move(url)) {}

    const Path& current() const { return m_current; }
    bool canGoBack() const { return !m_back.empty(); }
    bool canGoForward() const { return !m_forward.empty(); }
    const std::vector<Path>& backList() const { return m_back; }
    const std::vector<Path>& forwardList() const { return m_forward; }

    // Navigating to the current location changes nothing (forward survives).
    void navigate(const Path& url);
    void goBack();
    void goForward();

    bool operator==(const NavigationHistory&) const = default;

private:
    Path m_current;
    std::vector<Path> m_back;     // most recently left last
    std::vector<Path> m_forward;  // next one last
};

}  // namespace corvane
