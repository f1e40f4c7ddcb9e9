/*
 * Joins the seven folder tables into one vector, filled once on the first call of standard() and
 * left unchanged, so the pointers that find() gives out stay valid while the program runs.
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

Registry::Registry() {
    // Family order: the folders as the library's families follow each other.
    for (auto folder : {screen_routines(), window_routines(), text_routines(), files_routines(),
                        datetime_routines(), bits_routines(), devices_routines()})
        routines_.insert(routines_.end(), folder.begin(), folder.end());
}

const Registry& Registry::standard() {
    static const Registry registry;
    return registry;
}

const RoutineInfo* Registry::find(std::string_view name) const {
    // Public symbols are upper case; BASIC names are not case sensitive.
    auto same = [name](const RoutineInfo& r) {
        // The lengths are compared first because std::equal reads as many characters of name as
        // r.name has.
        return r.name.size() == name.size() &&
               std::equal(r.name.begin(), r.name.end(), name.begin(), [](char a, char b) {
                   // Only the sought name is raised to upper case: 'q' (113) becomes 113 - 97 + 65
                   // = 81, 'Q'.
                   return a == ((b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b);
               });
    };
    auto it = std::find_if(routines_.begin(), routines_.end(), same);
    return it == routines_.end() ? nullptr : &*it;
}

}  // namespace qbcall::frame
