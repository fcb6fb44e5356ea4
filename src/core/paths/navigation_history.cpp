#include "core/paths/navigation_history.h"

namespace corvane {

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
    if (m_back.empty())
        return;
    Path target = std::move(m_back.back());
    m_back.pop_back();
    m_forward.push_back(std::move(m_current));
    m_current = std::move(target);
}

void NavigationHistory::goForward()
{
    if (m_forward.empty())
        return;
    Path target = std::move(m_forward.back());
    m_forward.pop_back();
    m_back.push_back(std::move(m_current));
    m_current = std::move(target);
}

}  // namespace corvane
