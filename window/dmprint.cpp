// Module DMPRINT: a whole text through DOS direct console output.
#include "frame/call_context.hpp"
#include "window/cursor_services.hpp"

namespace qbcall::routines {

// DMPRINT text$
// Every character goes to DOS function 06h as it is, control characters
// included, except FFh, which that function would take as a request for a
// key: it goes out as a blank. The cursor is the console's business.
void DMPRINT(frame::CallContext& call) {
    window::CursorServices bios(call);
    const auto text = call.string(1);
    for (std::uint16_t i = 0; i < text.length(); ++i) {
        const auto ch = text[i];
        bios.console_output(ch == window::codes::console_input_request ? window::blank : ch);
    }
}

}  // namespace qbcall::routines
