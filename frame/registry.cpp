/*
 * Sorts argument kinds into strings and INTEGERs, and looks routines up by name in the registry's
 * table.
 */
#include "frame/registry.hpp"

#include <algorithm>

namespace qbcall::frame {

bool Argument::is_string() const {
    switch (kind) {
    case ArgKind::string:
    case ArgKind::string_in_place:
    case ArgKind::text_result:
    case ArgKind::first_char:
    case ArgKind::dos_name:
    case ArgKind::table:
        return true;
    default:
        return false;
    }
}

const RoutineInfo* Registry::find(std::string_view name) const {
    // Public symbols are upper case; BASIC names are not case sensitive.
    auto same = [name](const RoutineInfo& r) {
        // The sizes are compared first because std::equal takes no end for name.
        return r.name.size() == name.size() &&
               std::equal(r.name.begin(), r.name.end(), name.begin(), [](char a, char b) {
                   // Only the name asked for is raised, so findfile matches FINDFILE.
                   return a == ((b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b);
               });
    };
    auto it = std::find_if(routines_.begin(), routines_.end(), same);
    // Points into the registry's own table.
    return it == routines_.end() ? nullptr : &*it;
}

}  // namespace qbcall::frame
