#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/listing/file_item.h"

namespace corvane {

// Finds a listing's records by name, or by location, in constant time. It
// holds one 32-bit slot per record and a half or so, where a hash map of
// string views would take some forty bytes per record; the records themselves
// stay in the listing, which the caller passes to every lookup and must be
// the one indexed.
class NameIndex {
public:
    NameIndex() = default;
    explicit NameIndex(const FileItemList& items);

    // The position of the record named `name`, or -1. Of two records with one
    // name (a listing never has them) the first is found.
    std::int64_t findName(const FileItemList& items, std::string_view name) const;
    // The position of the record whose url() is `url`, byte for byte, or -1.
    std::int64_t find(const FileItemList& items, const Path& url) const;

private:
    std::vector<std::uint32_t> m_slots;  // a position plus one; 0 when free
};

}  // namespace corvane
