// Module SCROLL: scroll a rectangle of the displayed page up.
#include "frame/call_context.hpp"
#include "window/cursor_services.hpp"

namespace qbcall::routines {

// SCROLL left%, top%, right%, bottom%, lines%
void SCROLL(frame::CallContext& call) {
    window::scroll_rectangle(call, window::ScrollDirection::up);
}

}  // namespace qbcall::routines
