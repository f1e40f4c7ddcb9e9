// A wait of the modelled machine that can never end: a poll of a port whose
// answer cannot change, keys that come round for ever in a spoiled buffer.
// The real machine hangs there; a batch run throws this instead, and the
// host reports its message with the place the program had reached.
#pragma once

#include <stdexcept>

namespace qbcall::machine {

class EndlessWait : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace qbcall::machine
