// Entry points of the routines in screen/.
#include "screen/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_screen_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("QPRINT", &QPRINT);
    binder.bind("XQPRINT", &XQPRINT);
    binder.bind("XQPRINTD", &XQPRINTD);
    binder.bind("CALCATTR", &CALCATTR);
    binder.bind("RECOLOR", &RECOLOR);
    binder.bind("GETCRT", &GETCRT);
    binder.bind("SCRSAVE", &SCRSAVE);
    binder.bind("SCRREST", &SCRREST);
    binder.bind("SCRSAVEP", &SCRSAVEP);
    binder.bind("SCRRESTP", &SCRRESTP);
    binder.bind("SCRSAVEPD", &SCRSAVEPD);
    binder.bind("SCRRESTPD", &SCRRESTPD);
    binder.bind("GETSCREEN", &GETSCREEN);
    binder.bind("PUTSCREEN", &PUTSCREEN);
    binder.bind("INSCHR", &INSCHR);
    binder.bind("DELCHR", &DELCHR);
}

}  // namespace qbcall::frame
