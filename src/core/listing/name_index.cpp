/*
 * Indexes a listing by name in an open-addressing table of positions with linear probing. Each
 * lookup must pass the same listing the table was built from. find() looks up a path's last
 * component, then checks the folder with isAt().
 */
#include "core/listing/name_index.h"

#include <bit>
#include <functional>

namespace corvane {

NameIndex::NameIndex(const FileItemList& items)
{
    if (items.empty())
        return;
    // A power of two at least 1.5 times the records keeps probes short.
    m_slots.assign(std::bit_ceil(items.size() + items.size() / 2 + 1), 0);
    const std::size_t mask = m_slots.size() - 1;
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t slot = hash(items[i].name) & mask;
        // A later record whose name is already present stops at the earlier one's slot and is left
        // out.
        while (m_slots[slot] != 0 && items[m_slots[slot] - 1].name != items[i].name)
            slot = (slot + 1) & mask;
        if (m_slots[slot] == 0)
            m_slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

std::int64_t NameIndex::findName(const FileItemList& items, std::string_view name) const
{
    if (m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>()(name) & mask; m_slots[slot] != 0;
         slot = (slot + 1) & mask) {
        const std::uint32_t position = m_slots[slot] - 1;
        if (position < items.size() && items[position].name == name)
            return position;
    }
    return -1;
}

std::int64_t NameIndex::find(const FileItemList& items, const Path& url) const
{
    const std::int64_t position = findName(items, lastComponent(url));
    return position >= 0 && items[static_cast<std::size_t>(position)].isAt(url) ? position : -1;
}

}  // namespace corvane
