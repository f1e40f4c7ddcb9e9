// Entry points of the routines in screen/.
#include "screen/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_screen_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("QPRINT", &QPRINT);
    binder.bind("XQPRINT", &XQPRINT);
    binder.bind("XQPRINTD", &XQPRINTD);
}

}  // namespace qbcall::frame
