#include "core/paths/navigation_history.h"

namespace corvane {

namespace {

// Goes to the last place of `from`, leaving `current` to the end of `to`:
// back and forward are the same step in opposite directions.
void step(std::vector<Path>& from, std::vector<Path>& to, Path& current)
{
    if (from.empty())
        return;
    Path target = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(current));
    current = std::move(target);
}

}  // namespace

void NavigationHistory::navigate(const Path& url)
{
    if (url == m_current)
        return;
    m_back.push_back(std::move(m_current));
    m_current = url;
    m_forward.clear();
}

void NavigationHistory::goBack()
{
    step(m_back, m_forward, m_current);
}

void NavigationHistory::goForward()
{
    step(m_forward, m_back, m_current);
}

}  // namespace corvane
