// The program's source as the command meets it: where the project's own
// include files are, and messages that show the line a fault is in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qbcall::cli {

// The folder holding the project's own qblib.bi and qb.bi, found from the
// command's own place: installed, the data folder beside its bin folder
// (share/qbcall); run from the build tree it was built in, the source
// tree's examples/. Empty when neither holds them.
std::filesystem::path project_include_folder();
// The same, for a command at `executable` (tests ask for other places).
std::filesystem::path project_include_folder(const std::filesystem::path& executable);

// A report as compilers print one: the first line as given
// ("PROG.BAS:2:11: Expected: TO"), then the source line (code page 437,
// shown as UTF-8, tabs expanded to every 8th column) and a caret under the
// column:
//
//     PROG.BAS:2:11: Expected: TO
//         2 | FOR i = 1 2
//           |           ^
//
// A line of more than 160 characters is shown around the column, with
// "..." for what is left out. Without the line only the first line is given.
// Ends with a newline.
std::string located_report(std::string_view first_line, const std::optional<std::string>& source_line,
                           std::uint32_t line, std::uint32_t column);

}  // namespace qbcall::cli
