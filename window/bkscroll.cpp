// Module BKSCROLL: scroll a rectangle of the displayed page down.
#include "frame/call_context.hpp"
#include "window/cursor_services.hpp"

namespace qbcall::routines {

// BKSCROLL left%, top%, right%, bottom%, lines%
void BKSCROLL(frame::CallContext& call) {
    window::scroll_rectangle(call, window::ScrollDirection::down);
}

}  // namespace qbcall::routines
