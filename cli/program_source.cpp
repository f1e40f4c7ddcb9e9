/*
 * Finds the folder that holds the project's include files and formats error reports that point
 * into a source line. The folder search starts from the running executable and tries the installed
 * layout before the build tree; an empty path means that neither fits. located_report cuts a long
 * line to a window around the column, and shown() expands it while counting screen columns, which
 * is how the caret ends up under the right character.
 */
#include "cli/program_source.hpp"

#include <fmt/core.h>

#include <system_error>

#include "cli/cp437.hpp"

namespace qbcall::cli {

namespace {

// The error_code overloads make a folder that cannot be examined count as not holding the files,
// where the others would throw.
bool holds_both(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / "qblib.bi", ec) &&
           std::filesystem::is_regular_file(folder / "qb.bi", ec);
}

// How a line shows: each code page 437 character one column (a control code
// as its glyph), a tab up to the next 8th column.
std::string shown(std::string_view text, std::size_t& width) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t') {
            // From width 3 a tab goes to 8, adding 5 blanks; from width 8 it goes on to 16. width
            // comes in from the caller, so tab stops count from the start of the whole line.
            const std::size_t to = (width / 8 + 1) * 8;
            out.append(to - width, ' ');
            width = to;
            continue;
        }
        if (c >= 0x20 && c < 0x7F)
            out += ch;
        else
            out += cp437_glyph(c);
        ++width;
    }
    return out;
}

constexpr std::size_t longest_line = 160;

}  // namespace

std::filesystem::path project_include_folder(const std::filesystem::path& executable) {
    std::error_code ec;
    // Symbolic links are resolved, so an executable started through a link is judged by the folder
    // it really lies in.
    const auto bin = std::filesystem::weakly_canonical(executable, ec).parent_path();
    if (ec) return {};
    const auto installed = (bin / QBCALL_INCLUDE_FROM_BIN).lexically_normal();
    if (holds_both(installed)) return installed;
    const auto build = std::filesystem::weakly_canonical(QBCALL_BUILD_DIR, ec);
    // The examples folder is used only when the executable lies in the build folder itself.
    if (!ec && bin == build && holds_both(QBCALL_EXAMPLES_DIR)) return QBCALL_EXAMPLES_DIR;
    return {};
}

std::filesystem::path project_include_folder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return project_include_folder(self);
}

std::string located_report(std::string_view first_line, const std::optional<std::string>& source_line,
                           std::uint32_t line, std::uint32_t column) {
    std::string out(first_line);
    out += '\n';
    // Without a source line or a line number, the first line is the whole report.
    if (!source_line || line == 0) return out;
    std::string_view text = *source_line;
    // Columns count from 1. Column 0 is taken as the start, and one past the end puts the caret
    // just behind the text.
    std::size_t at = column == 0 ? 0 : std::min<std::size_t>(column - 1, text.size());
    std::string before_text;
    std::string after_text;
    if (text.size() > longest_line) {
        // For 400 characters and column 201, at is 200 and the window runs from 120 to 280, with
        // at becoming 80 inside it. Near either end of the line the window is cut off there, not
        // shifted.
        const std::size_t begin = at > longest_line / 2 ? at - longest_line / 2 : 0;
        const std::size_t end = std::min(text.size(), begin + longest_line);
        if (begin > 0) before_text = "...";
        if (end < text.size()) after_text = "...";
        text = text.substr(begin, end - begin);
        at -= begin;
    }
    // The leading dots take up columns too, so counting starts after them; the caret's column is
    // the width reached when the text before it has been expanded.
    std::size_t width = before_text.size();
    const std::string head = shown(text.substr(0, at), width);
    const std::size_t caret = width;
    const std::string tail = shown(text.substr(at), width);
    out += fmt::format("{:>5} | {}{}{}{}\n", line, before_text, head, tail, after_text);
    out += fmt::format("{:>5} | {}^\n", "", std::string(caret, ' '));
    return out;
}

}  // namespace qbcall::cli
