// Reading a BASIC program and its $INCLUDE files.
//
// A program comes from the host's file system by the path a person gives;
// it must be a regular file of at most max_source_bytes, and it is read
// once, from one open descriptor, so what was checked is what is read.
//
// Included files are found as the program would find them on DOS: through
// the machine's drives, never by host path. A name with a drive letter or a
// leading backslash is a DOS path; any other name is taken relative to the
// directory the program was loaded from when that lies on a drive, else to
// the current directory of the current drive. DOS resolves it (case does
// not matter, `..` stops at the root, links may not leave the drive), so an
// include can reach nothing outside the mapped drives. A device (CON, NUL,
// ...) is refused, and so is a file larger than max_source_bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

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

// Reads included files through the machine's DOS, relative to `directory`
// (a DOS directory ending in a backslash) or, without one, to the current
// directory. Gives nullopt for a file that is not there and throws
// basic::IncludeError for one that may not be read.
basic::IncludeLoader dos_include_loader(machine::Machine& machine, std::optional<std::string> directory,
                                        std::size_t limit = max_source_bytes);

}  // namespace qbcall::host
