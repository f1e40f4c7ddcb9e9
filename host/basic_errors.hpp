// QuickBASIC's run-time errors: each once, with its number and message,
// and the exception that carries one.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace qbcall::host {

// X(name, number, message)
#define QBCALL_BASIC_ERRORS(X)                                            \
    X(next_without_for, 1, "NEXT without FOR")                            \
    X(syntax_error, 2, "Syntax error")                                    \
    X(return_without_gosub, 3, "RETURN without GOSUB")                    \
    X(out_of_data, 4, "Out of DATA")                                      \
    X(illegal_function_call, 5, "Illegal function call")                  \
    X(overflow, 6, "Overflow")                                            \
    X(out_of_memory, 7, "Out of memory")                                  \
    X(label_not_defined, 8, "Label not defined")                          \
    X(subscript_out_of_range, 9, "Subscript out of range")                \
    X(duplicate_definition, 10, "Duplicate definition")                   \
    X(division_by_zero, 11, "Division by zero")                           \
    X(illegal_in_direct_mode, 12, "Illegal in direct mode")               \
    X(type_mismatch, 13, "Type mismatch")                                 \
    X(out_of_string_space, 14, "Out of string space")                     \
    X(string_too_long, 15, "String too long")                             \
    X(string_formula_too_complex, 16, "String formula too complex")       \
    X(cannot_continue, 17, "Cannot continue")                             \
    X(function_not_defined, 18, "Function not defined")                   \
    X(no_resume, 19, "No RESUME")                                         \
    X(resume_without_error, 20, "RESUME without error")                   \
    X(device_timeout, 24, "Device timeout")                               \
    X(device_fault, 25, "Device fault")                                   \
    X(for_without_next, 26, "FOR without NEXT")                           \
    X(out_of_paper, 27, "Out of paper")                                   \
    X(out_of_stack_space, 28, "Out of stack space")                       \
    X(while_without_wend, 29, "WHILE without WEND")                       \
    X(wend_without_while, 30, "WEND without WHILE")                       \
    X(duplicate_label, 33, "Duplicate label")                             \
    X(subprogram_not_defined, 35, "Subprogram not defined")               \
    X(argument_count_mismatch, 37, "Argument-count mismatch")             \
    X(array_not_defined, 38, "Array not defined")                         \
    X(variable_required, 40, "Variable required")                         \
    X(field_overflow, 50, "FIELD overflow")                               \
    X(internal_error, 51, "Internal error")                               \
    X(bad_file_name_or_number, 52, "Bad file name or number")             \
    X(file_not_found, 53, "File not found")                               \
    X(bad_file_mode, 54, "Bad file mode")                                 \
    X(file_already_open, 55, "File already open")                         \
    X(field_statement_active, 56, "FIELD statement active")               \
    X(device_io_error, 57, "Device I/O error")                            \
    X(file_already_exists, 58, "File already exists")                     \
    X(bad_record_length, 59, "Bad record length")                         \
    X(disk_full, 61, "Disk full")                                         \
    X(input_past_end_of_file, 62, "Input past end of file")               \
    X(bad_record_number, 63, "Bad record number")                         \
    X(bad_file_name, 64, "Bad file name")                                 \
    X(too_many_files, 67, "Too many files")                               \
    X(device_unavailable, 68, "Device unavailable")                       \
    X(communication_buffer_overflow, 69, "Communication-buffer overflow") \
    X(permission_denied, 70, "Permission denied")                         \
    X(disk_not_ready, 71, "Disk not ready")                               \
    X(disk_media_error, 72, "Disk-media error")                           \
    X(advanced_feature_unavailable, 73, "Advanced feature unavailable")   \
    X(rename_across_disks, 74, "Rename across disks")                     \
    X(path_file_access_error, 75, "Path/File access error")               \
    X(path_not_found, 76, "Path not found")

// Each table entry becomes an enumerator with its BASIC number as its value, so casting
// Error::disk_full to int gives 61 without a lookup. The numbers have gaps, 21 to 23 for instance,
// so the enumerators cannot be walked by counting up. As a scoped enum it does not turn into an
// int by itself, which keeps the Error and int overloads below apart.
enum class Error : int {
// The message goes unused here, but the macro must still accept it because the table passes three
// arguments to whatever X is. The comma left after the last entry is legal in an enumerator list.
#define QBCALL_ERROR_NUMBER(name, number, message) name = number,
    // Expands to next_without_for = 1, syntax_error = 2 and so on. A name entered twice in the
    // table stops the build here; a number entered twice does not, and is caught by the switch
    // below.
    QBCALL_BASIC_ERRORS(QBCALL_ERROR_NUMBER)
#undef QBCALL_ERROR_NUMBER
};

// QuickBASIC's message for a run-time error number ("Unprintable error" for
// a number it has none for, as ERROR n with such a number shows).
constexpr std::string_view error_message(int code) {
    // Any int is accepted, zero and negative ones included, and the result views a string literal,
    // so it stays valid for the whole run and needs no copy.
    switch (code) {
// Each case returns at once, so no entry can fall through into the next one's message.
#define QBCALL_ERROR_MESSAGE(name, number, message) \
    case number:                                    \
        return message;
        // Two entries with the same number would make duplicate case labels, which the compiler
        // rejects, so a number can have only one message.
        QBCALL_BASIC_ERRORS(QBCALL_ERROR_MESSAGE)
#undef QBCALL_ERROR_MESSAGE
    default:
        // Reached for the gaps as well as for numbers past the end: 21 and 77 both land here,
        // while 76 gives "Path not found".
        return "Unprintable error";
    }
}

// Goes back through the number, so both overloads share one switch, and an Error cast from an
// unlisted number also gets the fallback text.
constexpr std::string_view error_message(Error e) {
    return error_message(static_cast<int>(e));
}

// A failure of the BASIC run-time, with its BASIC error message and number.
class BasicError : public std::runtime_error {
public:
    // The table's text is a string_view, which does not convert to std::string implicitly, hence
    // the explicit copy. BasicError(Error::overflow) thus carries code 6 and the text "Overflow".
    explicit BasicError(Error e) : BasicError(static_cast<int>(e), std::string(error_message(e))) {}
    // With a message of the host's own that says more than BASIC's.
    BasicError(Error e, const std::string& message) : BasicError(static_cast<int>(e), message) {}
    // The other two constructors end here. The number is not checked against the table, so a code
    // with no Error name can be carried too. The base class keeps its own copy of the message, so
    // the argument need not outlive the call.
    BasicError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    // Handlers should tell errors apart by this number rather than by what(), whose text may be
    // the host's own wording.
    int code() const { return code_; }

private:
    int code_;
};

}  // namespace qbcall::host
