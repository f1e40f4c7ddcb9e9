// Entry points of the routines in devices/.
#include "devices/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_devices_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    // Keyboard
    binder.bind("GETKEY", &GETKEY);
    binder.bind("KEYPRESS", &KEYPRESS);
    binder.bind("DOSINKEY", &DOSINKEY);
    binder.bind("CLRKBD", &CLRKBD);
    binder.bind("GETKBD", &GETKBD);
    binder.bind("SETKBD", &SETKBD);
}

}  // namespace qbcall::frame
