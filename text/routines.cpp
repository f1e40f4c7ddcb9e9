// Entry points of the routines in text/.
#include "text/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_text_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("STRIP", &STRIP);
    binder.bind("STRIPBLANKS", &STRIPBLANKS);
    binder.bind("STRIPRANGE", &STRIPRANGE);
    binder.bind("UPCASE", &UPCASE);
    binder.bind("LOCASE", &LOCASE);
    binder.bind("REVERSE", &REVERSE);
    binder.bind("XLATE", &XLATE);
    binder.bind("TINSTR", &TINSTR);
    binder.bind("EXTRACT", &EXTRACT);
    binder.bind("GETLINE", &GETLINE);
    binder.bind("BSQ", &BSQ);
    binder.bind("BUSQ", &BUSQ);
    binder.bind("BUSQLEN", &BUSQLEN);
    binder.bind("SOUNDEX", &SOUNDEX);
    binder.bind("ANY2DEC", &ANY2DEC);
    binder.bind("DEC2ANY", &DEC2ANY);
    binder.bind("CHECKSUM", &CHECKSUM);
    binder.bind("CRC", &CRC);
}

}  // namespace qbcall::frame
