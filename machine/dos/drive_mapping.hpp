// How the host lays drives onto its directories.
#pragma once

#include <string>

namespace qbcall::machine {

struct DriveMapping {
    char letter = 'C';           // A to Z
    std::string host_directory;  // host directory that is the drive's root
    std::string label;           // volume label (up to 11 characters), empty for none
};

}  // namespace qbcall::machine
