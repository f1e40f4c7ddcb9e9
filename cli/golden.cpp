/*
 * Compares the machine's screen with a golden file and rewrites that file on request. The file
 * name's ending picks the path: a .png is compared pixel by pixel, other files row by row as text.
 * Differences come back as messages for a person, while failures go into a separate error string,
 * so an empty result means a match only when the error is empty too. Rewriting runs the same
 * comparison first and leaves a matching file untouched.
 */
#include "cli/golden.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "cli/output_files.hpp"
#include "cli/screenshot.hpp"
#include "cli/terminal_view.hpp"

namespace qbcall::cli {

namespace {

// A line feed ends a row rather than separating two, so text with or without a final line feed
// gives the same rows, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a file saved with CR LF
        out.push_back(std::move(line));
        at = end + 1;
    }
    return out;
}

// Binary mode keeps the bytes as they are, leaving line endings to lines_of. An empty file is a
// valid result, an empty string, and sets no error.
std::optional<std::string> read_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<std::string> text_difference(const std::string& got, const std::string& expected,
                                           const std::string& golden) {
    const auto want = lines_of(expected);
    const auto have = lines_of(got);
    std::string rows;
    std::size_t differing = 0;
    // Runs to the longer of the two, so surplus rows are compared with empty ones: a golden file
    // of 24 rows matches a screen of 25 whose last row is empty.
    for (std::size_t r = 0; r < std::max(want.size(), have.size()); ++r) {
        const std::string w = r < want.size() ? want[r] : std::string();
        const std::string h = r < have.size() ? have[r] : std::string();
        if (w == h) continue;  // (a missing row and an empty one read alike)
        ++differing;
        rows += "  row " + std::to_string(r + 1) + "\n    expected |" + w + "|\n    got      |" + h + "|\n";
    }
    if (differing == 0) return std::nullopt;
    return "the final screen differs from " + golden + " in " + std::to_string(differing) + " row" +
           (differing == 1 ? "" : "s") + " (expected above got):\n" + rows;
}

// An empty result has two meanings here: no pixel differs, or the font or the golden picture could
// not be loaded, in which case error holds the reason.
std::optional<std::string> picture_difference(const machine::Machine& machine, const std::string& golden,
                                              std::string& error) {
    std::string font_error;
    const auto font = ConsoleFont::load_default(font_error);
    if (!font) {
        error = font_error;
        return std::nullopt;
    }
    const auto expected = read_png(golden, error);
    if (!expected) return std::nullopt;
    const Picture got = picture_of(machine, *font);
    // The loop below reads both pictures at the same x and y, so unequal sizes must be reported
    // before it.
    if (got.width != expected->width || got.height != expected->height)
        return "the final screen is a picture of " + std::to_string(got.width) + "x" +
               std::to_string(got.height) + " pixels, " + golden + " one of " +
               std::to_string(expected->width) + "x" + std::to_string(expected->height) + "\n";
    // Which rows of text cells the differing pixels fall in.
    const auto text = lines_of(render_text(machine));
    const int rows = std::max<int>(1, static_cast<int>(text.size()));
    const int cell_height = std::max(1, got.height / rows);
    std::map<int, int> pixels_by_row;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x) {
            const Rgb a = got.at(x, y);
            const Rgb b = expected->at(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b) ++pixels_by_row[y / cell_height];
        }
    if (pixels_by_row.empty()) return std::nullopt;
    int total = 0;
    std::string rows_text;
    for (const auto& [row, pixels] : pixels_by_row) {
        total += pixels;
        const std::string now =
            row < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(row)] : "";
        rows_text += "  row " + std::to_string(row + 1) + ": " + std::to_string(pixels) + " pixel" +
                     (pixels == 1 ? "" : "s") + "; it now reads |" + now + "|\n";
    }
    return "the final screen differs from " + golden + " in " + std::to_string(pixels_by_row.size()) +
           " row" + (pixels_by_row.size() == 1 ? "" : "s") + " (" + std::to_string(total) + " pixels):\n" +
           rows_text;
}

}  // namespace

bool golden_is_picture(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    // The cast to unsigned char matters, as std::tolower is undefined for negative values, which
    // bytes of UTF-8 can be in a plain char.
    for (auto& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

std::string golden_text(const machine::Machine& machine) {
    return render_text(machine);
}

std::optional<std::string> screen_difference(const machine::Machine& machine, const std::string& golden,
                                             std::string& error) {
    // Callers tell a match from a failed read by this string, so an old message must not survive
    // into the result.
    error.clear();
    if (golden_is_picture(golden)) return picture_difference(machine, golden, error);
    const auto expected = read_file(golden, error);
    if (!expected) return std::nullopt;
    return text_difference(golden_text(machine), *expected, golden);
}

bool write_golden(const machine::Machine& machine, const std::string& golden, bool& changed,
                  std::string& error) {
    changed = false;
    std::error_code ec;
    // The error_code overload reports a missing or inaccessible path as false instead of throwing,
    // and the file is then simply written.
    if (std::filesystem::is_regular_file(golden, ec)) {
        std::string unreadable;
        const auto difference = screen_difference(machine, golden, unreadable);
        // Both tests are needed: an unreadable golden file also yields no difference, and it must
        // be written anew rather than taken as a match.
        if (!difference && unreadable.empty()) return true;  // already the final screen
    }
    changed = true;
    if (golden_is_picture(golden)) return save_screen(machine, golden, error);
    try {
        OutputFile out(golden);
        const std::string text = golden_text(machine);
        out.write(text.data(), text.size());
        return out.replace(error);
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }
}

}  // namespace qbcall::cli
