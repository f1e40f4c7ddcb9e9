// Entry points of the routines in datetime/.
#include "datetime/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_datetime_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("DATE2INT", &DATE2INT);
    binder.bind("INT2DATE", &INT2DATE);
    binder.bind("DATEN2S", &DATEN2S);
    binder.bind("DATES2N", &DATES2N);
    binder.bind("TIME2INT", &TIME2INT);
    binder.bind("INT2TIME", &INT2TIME);
    binder.bind("TIMEN2S", &TIMEN2S);
    binder.bind("TIMES2N", &TIMES2N);
    binder.bind("MONTH", &MONTH);
    binder.bind("WEEKDAY", &WEEKDAY);
}

}  // namespace qbcall::frame
