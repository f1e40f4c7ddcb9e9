// Reading a BASIC program and its $INCLUDE files.
//
// A program comes from the host's file system by the path a person gives;
// it must be a regular file of at most max_source_bytes, and it is read
// once, from one open descriptor, so what was checked is what is read.
//
// Its characters are those of code page 437, as QuickBASIC's were, but a
// file may come as people write files today, in UTF-8: to_code_page_437
// tells the two apart and converts (see there).
//
// Included files are looked for in this order (include_loader):
//   1. QBLIB.BI and QB.BI, named bare, are the project's own (the folder
//      IncludeSearch::project), whatever folder the program is in;
//   2. the folder of the file that includes it: the DOS directory the
//      program was loaded from (when it lies on a drive), or of the
//      included file;
//   3. the current directory of the current drive;
//   4. the folders a person named (IncludeSearch::folders), in order.
// A name with a drive letter or a leading backslash is a DOS path and only
// that. Names from the program's text are resolved as DOS resolves them
// (case does not matter, `..` stops at the root, links may not leave it):
// through the machine's drives, and in a host folder of steps 1 and 4 as if
// that folder were the root of a drive, so an include reaches nothing
// outside the drives and the folders the person gave. A device (CON, NUL,
// ...) is refused, and so is a file larger than max_source_bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/basic/lang/tokens.hpp"
#include "machine/machine.hpp"

namespace qbcall::host {

inline constexpr std::size_t max_source_bytes = std::size_t{16} << 20;

// The text of a program file, or a message naming the file and what is wrong.
struct SourceText {
    std::optional<std::string> text;
    std::string error;
};
SourceText read_program_file(const std::filesystem::path& path, std::size_t limit = max_source_bytes);
// A program from a pipe or terminal (standard input): the same limit.
SourceText read_program_input(int fd, const std::string& shown, std::size_t limit = max_source_bytes);

// The DOS directory of a host file ("C:\EXAMPLES\"), when it lies beneath
// the root of one of the machine's drives and every directory on the way
// has a DOS name; nullopt otherwise.
std::optional<std::string> dos_directory_of(const machine::Machine& machine,
                                            const std::filesystem::path& file);

// A fault in the characters of a source, found before it is read as BASIC.
struct SourceFault {
    std::uint32_t line = 0;    // from 1
    std::uint32_t column = 0;  // of the character, from 1, counting characters
    std::string message;
    std::string line_text;  // the line in code page 437, '?' for what has no code there
};

// A source's text in code page 437, or the fault that stops it.
struct Cp437Source {
    std::string text;
    std::optional<SourceFault> fault;
};

// A file that begins with the UTF-8 byte-order mark is UTF-8 (the mark is
// dropped). Without one, a file that is valid UTF-8 and holds a byte above
// 7Fh is UTF-8; any other file is code page 437 already, taken as it is
// (plain ASCII is both). QuickBASIC's box drawing and accented letters in
// code page 437 are almost never valid UTF-8 by chance: a lead byte (C2h-F4h,
// the box-drawing and Greek codes) would have to be followed by exactly the
// right number of bytes 80h-BFh (the accented letters) every time.
//
// UTF-8 characters become their code page 437 codes
// (machine::cp437_from_unicode); one the code page has no code for, or a
// byte that is not UTF-8 after the mark, is a fault naming line and column.
Cp437Source to_code_page_437(std::string_view bytes);

// Where the loader looks for included files besides the DOS drives.
struct IncludeSearch {
    std::filesystem::path project;               // the project's own QBLIB.BI and QB.BI; empty: none
    std::vector<std::filesystem::path> folders;  // --include, searched last
};

// Reads included files as the comment at the top says; `program_directory`
// is the DOS directory (ending in a backslash) the program was loaded from,
// nullopt for a program from standard input or outside every drive. Each
// file found is named in messages by where it was found (C:\PROGS\LIB.BI,
// or the host path in a folder of the search). A file that is not found
// anywhere, or is there but may not be read, throws basic::IncludeError:
// "File not found: LIB.BI (looked in C:\PROGS\, C:\, inc/)".
basic::IncludeLoader include_loader(machine::Machine& machine, std::optional<std::string> program_directory,
                                    IncludeSearch search = {}, std::size_t limit = max_source_bytes);

// A source file read through DOS by the name a program gives it (RUN and
// CHAIN), converted to code page 437; named by its DOS true name. nullopt
// when there is no such file; basic::IncludeError for one that may not be
// read or whose characters are at fault.
std::optional<basic::IncludedFile> read_dos_source(machine::Machine& machine, const std::string& name,
                                                   std::size_t limit = max_source_bytes);

}  // namespace qbcall::host
