/*
 * Builds reference texts from the routine tables: BASIC DECLARE and CALL lines, a Markdown manual
 * and C prototypes. Helpers in the unnamed namespace put one argument or one routine into words,
 * and the public functions join those pieces over the registry. declare_line and call_line share
 * one argument list, so a DECLARE and its CALL agree in names and order. The public functions keep
 * no state and print nothing; the caller gets a string. Routines come out in registry order,
 * except in the manual, which groups them by family first.
 */
#include "cli/routine_docs.hpp"

#include <fmt/core.h>

#include <string_view>

namespace qbcall::cli {

namespace {

// The suffix carries the BASIC type: a string argument named text becomes text$, any other named
// row becomes row%. c_declarations uses the bare name, as % cannot stand in a C identifier.
std::string basic_name(const frame::Argument& a) {
    return std::string(a.name) + (a.is_string() ? "$" : "%");
}

std::string_view type_of(const frame::Argument& a) {
    return a.is_string() ? "string" : "INTEGER";
}

std::string_view direction_of(const frame::Argument& a) {
    switch (a.direction) {
    case frame::Direction::in:
        return "in";
    case frame::Direction::out:
        return "out";
    case frame::Direction::in_out:
        return "in-out";
    }
    // Reached only by a value outside the cases above. Leaving out a default label lets compilers
    // warn here when an enumerator is added; kind_of is built the same way.
    return "in";
}

std::string_view kind_of(frame::ArgKind k) {
    using frame::ArgKind;
    switch (k) {
    case ArgKind::value:
        return "value";
    case ArgKind::low_byte:
        return "low-byte value";
    case ArgKind::result:
        return "result";
    case ArgKind::in_out:
        return "in-out value";
    case ArgKind::string:
        return "string";
    case ArgKind::string_in_place:
        return "string changed in place";
    case ArgKind::text_result:
        return "fixed-size text result";
    case ArgKind::first_char:
        return "first character";
    case ArgKind::dos_name:
        return "DOS name";
    case ArgKind::table:
        return "translation table";
    case ArgKind::buffer:
        return "buffer address";
    case ArgKind::block:
        return "block by reference";
    case ArgKind::segment:
        return "segment";
    case ArgKind::two_word_result:
        return "two-word result";
    }
    return "value";
}

std::string argument_list(const frame::RoutineInfo& r) {
    std::string list;
    for (const auto& a : r.args) {
        if (!list.empty()) list += ", ";
        list += basic_name(a);
    }
    return list;
}

// The two lines of the example: the table's set-up line and the CALL, or,
// for a routine that needs no set-up, the CALL and a PRINT of its results.
std::string example(const frame::RoutineInfo& r) {
    std::string text;
    if (!r.example.empty()) return std::string(r.example) + "\n" + call_line(r) + "\n";
    text = call_line(r) + "\n";
    std::string results;
    for (const auto& a : r.args) {
        // Only pure inputs are skipped, so an in-out argument is printed as well. With outputs
        // row% and column% the line reads PRINT row%; " "; column%.
        if (a.direction == frame::Direction::in) continue;
        if (!results.empty()) results += "; \" \"; ";
        results += basic_name(a);
    }
    if (!results.empty()) text += "PRINT " + results + "\n";
    return text;
}

std::string outputs(const frame::RoutineInfo& r) {
    std::string list;
    for (const auto& a : r.args) {
        if (a.direction == frame::Direction::in) continue;
        if (!list.empty()) list += ", ";
        list += "`" + basic_name(a) + "`";
    }
    return list.empty() ? "nothing" : list;
}

}  // namespace

std::string declare_line(const frame::RoutineInfo& r) {
    return fmt::format("DECLARE SUB {} ({})", r.name, argument_list(r));
}

std::string call_line(const frame::RoutineInfo& r) {
    // Without arguments the CALL has no parentheses at all, while declare_line keeps an empty
    // pair: CALL NAME against DECLARE SUB NAME ().
    if (r.args.empty()) return fmt::format("CALL {}", r.name);
    return fmt::format("CALL {}({})", r.name, argument_list(r));
}

std::string basic_include_file(const frame::Registry& registry) {
    // The leading apostrophe makes this line a BASIC comment, so the whole text can be included in
    // a program.
    std::string text = "' DECLAREs of the library's routines, made by: qbcall routines --declare\n";
    for (const auto& r : registry.all()) text += declare_line(r) + "\n";
    return text;
}

std::string reference_manual(const frame::Registry& registry) {
    std::string text =
        "# Routine reference\n"
        "\n"
        "Made from the routine tables (`<folder>/routines.def`) by `qbcall routines --manual`;\n"
        "a test compares this file with them. Every argument is one of the caller's\n"
        "variables, passed by reference: an INTEGER (`%`) or a string (`$`). Strings keep\n"
        "their length: a routine that produces text writes it into a string the caller has\n"
        "made long enough (for example with `SPACE$`). File names end in `CHR$(0)`.\n"
        "Truth values are -1 for true and 0 for false. No routine shows a message or\n"
        "stops the program: failure, where it is reported at all, comes back in an argument.\n"
        "`examples/qblib.bi` holds every `DECLARE` line below.\n";
    // The whole registry is walked once for each family. A routine gets a section only where its
    // folder equals the family's, so a routine in a new folder needs a family too before the
    // manual shows it.
    for (const auto& family : registry.families()) {
        text += fmt::format("\n## {}\n", family.title);
        for (const auto& r : registry.all()) {
            if (r.folder != family.folder) continue;
            text +=
                fmt::format("\n### {}\n\n{}\n\n```basic\n{}\n```\n\n", r.name, r.summary, declare_line(r));
            if (r.args.empty()) {
                text += "No arguments.\n\n";
            } else {
                text += "| # | Argument | Type | In/out | Kind | Meaning |\n|---|---|---|---|---|---|\n";
                unsigned k = 0;
                for (const auto& a : r.args)
                    text += fmt::format("| {} | `{}` | {} | {} | {} | {} |\n", ++k, basic_name(a), type_of(a),
                                        direction_of(a), kind_of(a.kind), a.meaning);
                text += "\n";
            }
            // The full stop after the outputs is added here; the failure and changes texts are
            // printed as they stand and bring their own punctuation.
            text += fmt::format("- Returns: {}.\n- Failure: {}\n- Changes: {}\n- Module `{}`, in `{}/`.\n\n",
                                outputs(r), r.reports, r.changes, r.module, r.folder);
            // example ends its last line with a newline, which puts the closing fence on a line of
            // its own.
            text += "```basic\n" + example(r) + "```\n";
        }
    }
    return text;
}

std::string c_declarations(const frame::Registry& registry) {
    std::string text =
        "/* The library's routines as C functions, made by: qbcall routines --c-header.\n"
        " * Each argument is the offset, in the session's data segment, of an INTEGER\n"
        " * or of a string descriptor, as a BASIC CALL passes it; see qbcall.h. Each\n"
        " * returns QBCALL_OK, or an error code when the call could not be made. */\n"
        "#ifndef QBCALL_ROUTINES_H\n"
        "#define QBCALL_ROUTINES_H\n"
        "\n"
        "#ifdef __cplusplus\n"
        "extern \"C\" {\n"
        "#endif\n"
        "\n";
    for (const auto& r : registry.all()) {
        std::string params = "qbcall_session* session";
        // The session always comes first, so each argument can add its own leading comma. Strings
        // are uint16_t too, being descriptor offsets: text$ and row% give (qbcall_session*
        // session, uint16_t text, uint16_t row).
        for (const auto& a : r.args) params += fmt::format(", uint16_t {}", a.name);
        text += fmt::format("QBCALL_API int {}({});\n", r.name, params);
    }
    // Appended as plain text, so the brace stays single; inside a fmt::format string it would have
    // to be doubled.
    text +=
        "\n"
        "#ifdef __cplusplus\n"
        "}\n"
        "#endif\n"
        "\n"
        "#endif\n";
    return text;
}

}  // namespace qbcall::cli
