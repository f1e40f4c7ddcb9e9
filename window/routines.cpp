// Entry points of the routines in window/.
#include "window/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_window_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("MAKEWINDOW", &MAKEWINDOW);
    binder.bind("MWINDOW", &MWINDOW);
    binder.bind("MPRINT", &MPRINT);
    binder.bind("MPRINTC", &MPRINTC);
    binder.bind("MINSCHR", &MINSCHR);
    binder.bind("MDELCHR", &MDELCHR);
    binder.bind("XMPRINT", &XMPRINT);
    binder.bind("DMPRINT", &DMPRINT);
    binder.bind("BKSPACE", &BKSPACE);
    binder.bind("BKSCROLL", &BKSCROLL);
    binder.bind("CLREOL", &CLREOL);
    binder.bind("SCROLL", &SCROLL);
    binder.bind("SETPOINT", &SETPOINT);
    binder.bind("RESETPOINT", &RESETPOINT);
    binder.bind("TESTPOINT", &TESTPOINT);
}

}  // namespace qbcall::frame
