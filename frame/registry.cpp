#include "frame/registry.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qbcall::frame {

namespace {

struct Listing {
    std::string_view name;
    std::uint8_t args;
    std::string_view module;
    std::string_view folder;
};

// Every public routine, by family, with its argument count and source module.
constexpr Listing listing[] = {
    // Direct screen output
    {"QPRINT", 3, "QPRINT", "screen"},
    {"XQPRINT", 5, "XQPRINT", "screen"},
    {"XQPRINTD", 5, "XQPRINT", "screen"},
    {"CALCATTR", 3, "ATTR", "screen"},
    {"RECOLOR", 2, "RECOLOR", "screen"},
    {"GETCRT", 1, "CRT", "screen"},
    {"SCRSAVE", 1, "SCREEN", "screen"},
    {"SCRREST", 1, "SCREEN", "screen"},
    {"SCRSAVEP", 2, "SCREEN", "screen"},
    {"SCRRESTP", 2, "SCREEN", "screen"},
    {"SCRSAVEPD", 2, "SCREEN", "screen"},
    {"SCRRESTPD", 2, "SCREEN", "screen"},
    {"GETSCREEN", 7, "SCREEN2", "screen"},
    {"PUTSCREEN", 7, "SCREEN2", "screen"},
    {"INSCHR", 2, "IDCHR", "screen"},
    {"DELCHR", 2, "IDCHR", "screen"},
    // Windows and cursor output
    {"MAKEWINDOW", 10, "WINDOW", "window"},
    {"MWINDOW", 4, "MPRINT", "window"},
    {"MPRINT", 3, "MPRINT", "window"},
    {"MPRINTC", 3, "MPRINT", "window"},
    {"MINSCHR", 0, "MPRINT", "window"},
    {"MDELCHR", 0, "MPRINT", "window"},
    {"XMPRINT", 4, "XMPRINT", "window"},
    {"DMPRINT", 1, "DMPRINT", "window"},
    {"BKSPACE", 2, "BKSPACE", "window"},
    {"BKSCROLL", 5, "BKSCROLL", "window"},
    {"CLREOL", 0, "CLREOL", "window"},
    {"SCROLL", 5, "SCROLL", "window"},
    {"SETPOINT", 2, "POINT", "window"},
    {"RESETPOINT", 2, "POINT", "window"},
    {"TESTPOINT", 3, "POINT", "window"},
    // Strings and text conversion
    {"STRIP", 3, "STRIP", "text"},
    {"STRIPBLANKS", 3, "STRIP", "text"},
    {"STRIPRANGE", 4, "STRIP", "text"},
    {"UPCASE", 1, "CASE", "text"},
    {"LOCASE", 1, "CASE", "text"},
    {"REVERSE", 1, "REVERSE", "text"},
    {"XLATE", 2, "XLATE", "text"},
    {"TINSTR", 3, "TINSTR", "text"},
    {"EXTRACT", 5, "EXTRACT", "text"},
    {"GETLINE", 4, "GETLINE", "text"},
    {"BSQ", 2, "BSQUEEZE", "text"},
    {"BUSQ", 2, "BSQUEEZE", "text"},
    {"BUSQLEN", 2, "BSQUEEZE", "text"},
    {"SOUNDEX", 3, "SOUNDEX", "text"},
    {"ANY2DEC", 4, "BASECONV", "text"},
    {"DEC2ANY", 4, "BASECONV", "text"},
    {"CHECKSUM", 2, "CHECKSUM", "text"},
    {"CRC", 3, "CRC", "text"},
    // Files, directories and drives
    {"FCREATE", 4, "FILECTRL", "files"},
    {"FOPEN", 5, "FILECTRL", "files"},
    {"FREAD", 5, "FILECTRL", "files"},
    {"FWRITE", 5, "FILECTRL", "files"},
    {"FSETREC", 3, "FILECTRL", "files"},
    {"FSETEND", 1, "FILECTRL", "files"},
    {"FCLOSE", 1, "FILECTRL", "files"},
    {"FINDFIRSTF", 3, "FINDFILE", "files"},
    {"FINDNEXTF", 1, "FINDFILE", "files"},
    {"GETNAMEF", 2, "FINDFILE", "files"},
    {"GETSIZEF", 2, "FINDFILE", "files"},
    {"GETDATEF", 3, "FINDFILE", "files"},
    {"GETTIMEF", 3, "FINDFILE", "files"},
    {"GETATTRF", 1, "FINDFILE", "files"},
    {"EXIST", 2, "EXIST", "files"},
    {"GETFATTR", 2, "FILEATTR", "files"},
    {"SETFATTR", 2, "FILEATTR", "files"},
    {"GETFDATE", 4, "GETFDATE", "files"},
    {"GETFTIME", 4, "GETFTIME", "files"},
    {"SETFTD", 7, "SETFTD", "files"},
    {"COPYFILE", 3, "COPYFILE", "files"},
    {"MLOAD", 1, "MLOAD", "files"},
    {"MAKESUB", 2, "MAKESUB", "files"},
    {"DELSUB", 2, "DELSUB", "files"},
    {"SETSUB", 2, "SETSUB", "files"},
    {"GETSUB", 2, "GETSUB", "files"},
    {"SUBEXIST", 2, "SUBEXIST", "files"},
    {"GETDRV", 1, "GETDRV", "files"},
    {"SETDRV", 1, "SETDRV", "files"},
    {"DRVSPACE", 4, "DRVSPACE", "files"},
    {"DISKSTAT", 5, "DISKSTAT", "files"},
    // Dates and times
    {"DATE2INT", 4, "TIMEDATE", "datetime"},
    {"INT2DATE", 4, "TIMEDATE", "datetime"},
    {"DATEN2S", 4, "TIMEDATE", "datetime"},
    {"DATES2N", 4, "TIMEDATE", "datetime"},
    {"TIME2INT", 4, "TIMEDATE", "datetime"},
    {"INT2TIME", 4, "TIMEDATE", "datetime"},
    {"TIMEN2S", 4, "TIMEDATE", "datetime"},
    {"TIMES2N", 4, "TIMEDATE", "datetime"},
    {"MONTH", 3, "MONTH", "datetime"},
    {"WEEKDAY", 1, "WEEKDAY", "datetime"},
    // Integers, bits and memory
    {"ADDMATI", 4, "ADDMATI", "bits"},
    {"SETMATI", 3, "SETMATI", "bits"},
    {"BLOCKMOVE", 6, "BLOCK", "bits"},
    {"DATASEG", 1, "DATASEG", "bits"},
    {"LROTATE", 1, "LROTATE", "bits"},
    {"RROTATE", 1, "RROTATE", "bits"},
    {"SHIFTL", 2, "SHIFT", "bits"},
    {"SHIFTR", 2, "SHIFT", "bits"},
    {"MULTIAND", 2, "MULTI", "bits"},
    {"MULTIOR", 2, "MULTI", "bits"},
    {"MULTIXOR", 2, "MULTI", "bits"},
    {"READBITF", 4, "READBITF", "bits"},
    {"WRITEBITF", 4, "WRITBITF", "bits"},
    // Devices and system information
    {"GETKEY", 2, "GETKEY", "devices"},
    {"KEYPRESS", 1, "KEYPRESS", "devices"},
    {"DOSINKEY", 2, "DINKEY", "devices"},
    {"CLRKBD", 0, "CLRKBD", "devices"},
    {"GETKBD", 4, "KBD", "devices"},
    {"SETKBD", 4, "KBD", "devices"},
    {"MMCHECK", 1, "MOUSE", "devices"},
    {"MMCURSORON", 0, "MOUSE", "devices"},
    {"MMCURSOROFF", 0, "MOUSE", "devices"},
    {"MMGETLOC", 2, "MOUSE", "devices"},
    {"MMSETLOC", 2, "MOUSE", "devices"},
    {"MMSETRANGE", 4, "MOUSE", "devices"},
    {"MMBUTTON", 2, "MOUSE", "devices"},
    {"MMCLICK", 2, "MOUSE", "devices"},
    {"SETCOMM", 5, "SETCOMM", "devices"},
    {"CARRIER", 2, "MODEM", "devices"},
    {"DTR", 2, "MODEM", "devices"},
    {"DELAY", 1, "DELAY", "devices"},
    {"DELAY18TH", 1, "DELAY", "devices"},
    {"SPEAKER", 1, "SPKR", "devices"},
    {"EQUIPMENT", 4, "EQUIP", "devices"},
    {"GETDOSV", 2, "GETDOSV", "devices"},
    {"GETEXTM", 1, "GETEXTM", "devices"},
    {"GETLIMM", 2, "GETLIMM", "devices"},
    {"PRINTSCREEN", 0, "PRTSCR", "devices"},
};

}  // namespace

Registry::Registry() {
    routines_.reserve(std::size(listing));
    for (const auto& l : listing) routines_.push_back(RoutineInfo{l.name, l.args, l.module, l.folder});
}

const Registry& Registry::standard() {
    static const Registry registry = [] {
        Registry r;
        RoutineBinder binder(r);
        bind_screen_routines(binder);
        bind_window_routines(binder);
        bind_text_routines(binder);
        bind_files_routines(binder);
        bind_datetime_routines(binder);
        bind_bits_routines(binder);
        bind_devices_routines(binder);
        return r;
    }();
    return registry;
}

const RoutineInfo* Registry::find(std::string_view name) const {
    // Public symbols are upper case; BASIC names are not case sensitive.
    auto same = [name](const RoutineInfo& r) {
        return r.name.size() == name.size() &&
               std::equal(r.name.begin(), r.name.end(), name.begin(), [](char a, char b) {
                   return a == ((b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b);
               });
    };
    auto it = std::find_if(routines_.begin(), routines_.end(), same);
    return it == routines_.end() ? nullptr : &*it;
}

void RoutineBinder::bind(std::string_view name, RoutineEntry entry) {
    auto it = std::find_if(registry_->routines_.begin(), registry_->routines_.end(),
                           [name](const RoutineInfo& r) { return r.name == name; });
    if (it == registry_->routines_.end())
        throw std::logic_error("binding an unlisted routine: " + std::string(name));
    if (it->entry != nullptr) throw std::logic_error("routine bound twice: " + std::string(name));
    it->entry = entry;
}

}  // namespace qbcall::frame
