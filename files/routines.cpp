// Entry points of the routines in files/.
#include "files/routines.hpp"

#include "frame/registry.hpp"

namespace qbcall::frame {

void bind_files_routines(RoutineBinder& binder) {
    using namespace qbcall::routines;
    binder.bind("FCREATE", &FCREATE);
    binder.bind("FOPEN", &FOPEN);
    binder.bind("FREAD", &FREAD);
    binder.bind("FWRITE", &FWRITE);
    binder.bind("FSETREC", &FSETREC);
    binder.bind("FSETEND", &FSETEND);
    binder.bind("FCLOSE", &FCLOSE);
    binder.bind("COPYFILE", &COPYFILE);
    binder.bind("MLOAD", &MLOAD);
    binder.bind("FINDFIRSTF", &FINDFIRSTF);
    binder.bind("FINDNEXTF", &FINDNEXTF);
    binder.bind("GETNAMEF", &GETNAMEF);
    binder.bind("GETSIZEF", &GETSIZEF);
    binder.bind("GETDATEF", &GETDATEF);
    binder.bind("GETTIMEF", &GETTIMEF);
    binder.bind("GETATTRF", &GETATTRF);
    binder.bind("EXIST", &EXIST);
    binder.bind("GETFATTR", &GETFATTR);
    binder.bind("SETFATTR", &SETFATTR);
    binder.bind("GETFDATE", &GETFDATE);
    binder.bind("GETFTIME", &GETFTIME);
    binder.bind("SETFTD", &SETFTD);
    binder.bind("MAKESUB", &MAKESUB);
    binder.bind("DELSUB", &DELSUB);
    binder.bind("SETSUB", &SETSUB);
    binder.bind("GETSUB", &GETSUB);
    binder.bind("SUBEXIST", &SUBEXIST);
    binder.bind("GETDRV", &GETDRV);
    binder.bind("SETDRV", &SETDRV);
    binder.bind("DRVSPACE", &DRVSPACE);
    binder.bind("DISKSTAT", &DISKSTAT);
}

}  // namespace qbcall::frame
