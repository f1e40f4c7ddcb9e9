// PRINT USING's formats: numeric fields (# . , + - ** $$ **$ ^^^^), string
// fields (! \  \ &), _ for a literal character, everything else as itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/basic/lang/types.hpp"

namespace qbcall::host::basic {

struct UsingValue {
    bool is_string = false;
    double number = 0;
    std::string text;
};

// The text PRINT USING shows for the values; the format is used again from
// its start while values are left. A number that does not fit its field is
// shown whole after a %. Type mismatch (13) for a value of the wrong kind for
// its field, Illegal function call (5) for a format without any field.
std::string format_using(std::string_view format, const std::vector<UsingValue>& values);

}  // namespace qbcall::host::basic
