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
    // Mouse
    binder.bind("MMCHECK", &MMCHECK);
    binder.bind("MMCURSORON", &MMCURSORON);
    binder.bind("MMCURSOROFF", &MMCURSOROFF);
    binder.bind("MMGETLOC", &MMGETLOC);
    binder.bind("MMSETLOC", &MMSETLOC);
    binder.bind("MMSETRANGE", &MMSETRANGE);
    binder.bind("MMBUTTON", &MMBUTTON);
    binder.bind("MMCLICK", &MMCLICK);
    // Serial ports
    binder.bind("SETCOMM", &SETCOMM);
    binder.bind("CARRIER", &CARRIER);
    binder.bind("DTR", &DTR);
    // Timing, sound and system information
    binder.bind("DELAY", &DELAY);
    binder.bind("DELAY18TH", &DELAY18TH);
    binder.bind("SPEAKER", &SPEAKER);
    binder.bind("EQUIPMENT", &EQUIPMENT);
    binder.bind("GETDOSV", &GETDOSV);
    binder.bind("GETEXTM", &GETEXTM);
    binder.bind("GETLIMM", &GETLIMM);
    binder.bind("PRINTSCREEN", &PRINTSCREEN);
}

}  // namespace qbcall::frame
