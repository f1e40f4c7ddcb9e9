// The public routines of files/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// FILECTRL
void FCREATE(frame::CallContext& call);
void FOPEN(frame::CallContext& call);
void FREAD(frame::CallContext& call);
void FWRITE(frame::CallContext& call);
void FSETREC(frame::CallContext& call);
void FSETEND(frame::CallContext& call);
void FCLOSE(frame::CallContext& call);
// FINDFILE
void FINDFIRSTF(frame::CallContext& call);
void FINDNEXTF(frame::CallContext& call);
void GETNAMEF(frame::CallContext& call);
void GETSIZEF(frame::CallContext& call);
void GETDATEF(frame::CallContext& call);
void GETTIMEF(frame::CallContext& call);
void GETATTRF(frame::CallContext& call);
// EXIST, FILEATTR, GETFDATE, GETFTIME, SETFTD
void EXIST(frame::CallContext& call);
void GETFATTR(frame::CallContext& call);
void SETFATTR(frame::CallContext& call);
void GETFDATE(frame::CallContext& call);
void GETFTIME(frame::CallContext& call);
void SETFTD(frame::CallContext& call);
// COPYFILE, MLOAD
void COPYFILE(frame::CallContext& call);
void MLOAD(frame::CallContext& call);
// Directories and drives, one module each
void MAKESUB(frame::CallContext& call);
void DELSUB(frame::CallContext& call);
void SETSUB(frame::CallContext& call);
void GETSUB(frame::CallContext& call);
void SUBEXIST(frame::CallContext& call);
void GETDRV(frame::CallContext& call);
void SETDRV(frame::CallContext& call);
void DRVSPACE(frame::CallContext& call);
void DISKSTAT(frame::CallContext& call);

}  // namespace qbcall::routines
