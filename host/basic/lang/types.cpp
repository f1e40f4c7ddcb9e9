/*
 * Throws run-time errors, pairing a bare number with its message text.
 */
#include "host/basic/lang/types.hpp"

namespace qbcall::host::basic {

void fail(Error e) {
    throw BasicError(e);
}

void fail_number(int code) {
    throw BasicError(code, std::string(error_message(code)));
}

}  // namespace qbcall::host::basic
