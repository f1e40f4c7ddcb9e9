/*
 * Compiles BASIC source into a Program and runs it on a caller's data segment, turning the way the
 * run ended into a RunResult. run_source compiles and hands the Program to run_program, which
 * drives one Runtime after another: a RUN or CHAIN statement leaves the current Runtime with a
 * ProgramSwitch, and the loop builds the next one on the same data segment. These runs share the
 * address where variables start, so the segment is emptied back to it between them.
 * run_nested_program goes back in through run_source and turns the result into screen output or an
 * exception for the outer run.
 */
#include "host/basic/program.hpp"

#include <new>
#include <utility>

#include "host/basic/code/programs.hpp"
#include "host/basic/front/parse.hpp"
#include "machine/endless_wait.hpp"

namespace qbcall::host::basic {

// The main source is file 0 and included files are numbered from 1, so names[n], and later
// texts[n], belong to a position with file number n. A syntax error gets its file name and source
// line here, while the texts are still at hand, and then goes on to the caller.
std::unique_ptr<Program> compile(std::string_view source, const std::string& file_name,
                                 const IncludeLoader& loader, const frame::Registry& registry,
                                 std::uint16_t data_start) {
    auto program = std::make_unique<Program>();
    SourceFiles files;
    files.names.push_back(file_name);
    try {
        program->data_start = data_start;
        NodeArena::Use nodes(program->nodes);
        TokenCursor tokens(source, files, loader);
        Parser parser(tokens, registry, *program);
        parser.parse_program();
    } catch (SyntaxError& e) {
        const std::uint32_t file = e.pos().file;
        e.set_file(file < files.names.size() ? files.names[file] : file_name);
        if (!e.source_line()) {
            // The main source is not in the included list, so file 2 is included[1]. A number past
            // the list gives an empty text.
            const std::string_view text = file == 0                       ? source
                                          : file <= files.included.size() ? *files.included[file - 1]
                                                                          : std::string_view();
            if (auto line = line_of(text, e.pos().line)) e.set_source_line(std::move(*line));
        }
        throw;
    }
    // Moved out after the parse, when the cursor and parser that were given files have gone out of
    // scope with the try block.
    program->files = std::move(files.names);
    // source is a view that the caller may drop after this call, so the Program keeps its own copy
    // for quoting the line of a fault at run time. It goes in first, to be texts[0].
    program->texts.push_back(std::make_unique<const std::string>(source));
    for (auto& text : files.included) program->texts.push_back(std::move(text));
    // Kept as a copy so that a program started later from this one can still find its includes, as
    // run_nested_program does.
    program->loader = std::make_shared<const IncludeLoader>(loader);
    return program;
}

std::optional<std::string> line_of(std::string_view text, std::uint32_t line) {
    if (line == 0) return std::nullopt;
    std::size_t begin = 0;
    for (std::uint32_t n = 1; n < line; ++n) {
        begin = text.find('\n', begin);
        if (begin == std::string_view::npos) return std::nullopt;
        ++begin;
    }
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(begin, end - begin);
    // The CR of a CR LF pair belongs to the line end, not to the text.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    return std::string(l);
}

std::string RunResult::describe() const {
    if (status == RunStatus::ended) return {};
    // A fault of no statement (line 0) is named with the file alone.
    std::string where = line == 0 ? (file.empty() ? std::string() : file + ": ")
                                  : file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
    // Syntax errors, call errors and the statement limit fall to the default and show their
    // message as it stands.
    switch (status) {
    case RunStatus::runtime_error:
        return where + message + " (error " + std::to_string(code) + ")";
    case RunStatus::keyboard_exhausted:
        return where + "The program waits for a key, but the scripted keys are used up";
    case RunStatus::keys_used_up:
        return where + "The run ends: " + message;
    case RunStatus::interrupted:
        return where + "Break";
    case RunStatus::mouse_exhausted:
        return where + "The program waits for the mouse, but the scripted mouse input is used up";
    case RunStatus::endless_wait:
        return where + "The program would wait for ever: " + message;
    case RunStatus::stopped:
        return where + "Stopped";
    default:
        return where + message;
    }
}

namespace {

RunResult syntax_result(const SyntaxError& e) {
    RunResult r;
    r.status = RunStatus::syntax_error;
    r.message = e.what();
    r.file = e.file();
    r.line = e.pos().line;
    r.column = e.pos().column;
    r.source_line = e.source_line();
    return r;
}

}  // namespace

namespace {

// SHELL's .BAS programs: compiled and run in the caller's machine, the
// caller's loader finding their $INCLUDE files; how the run ended is told
// as the interpreter shows it (a program's own fault on the screen) or
// thrown on (an ending of the whole run).
void run_nested_program(Runtime& rt, std::string_view text, const std::string& name) {
    const IncludeLoader loader = rt.program->loader ? *rt.program->loader : IncludeLoader{};
    // The nested program shares the machine and data segment: run_source puts its variables at the
    // current heap mark, behind what the calling program has allocated.
    const RunResult r = run_source(*rt.caller, text, name, loader);
    switch (r.status) {
    case RunStatus::ended:
        break;
    case RunStatus::syntax_error:
    case RunStatus::runtime_error:
    case RunStatus::call_error:
        // As a compiled program ends on its error: the message, then DOS.
        rt.console.begin_output();
        rt.console.put(r.describe());
        rt.console.newline();
        rt.console.end_output();
        break;
    case RunStatus::keys_used_up:
    case RunStatus::keyboard_exhausted:
    case RunStatus::mouse_exhausted:
        throw machine::InputExhausted(r.message);
    case RunStatus::interrupted:
        throw machine::BreakRequested();
    case RunStatus::endless_wait:
        throw machine::EndlessWait(r.message);
    case RunStatus::statement_limit:
    case RunStatus::stopped:
        throw machine::RunStopped();
    }
}

}  // namespace

// The handlers are tried from top to bottom, so bad_alloc has to stand before std::exception, its
// base class, or it would be reported as an internal error instead of leaving.
RunResult run_program(host::Caller& caller, const Program& program, const RunLimits& limits) {
    RunResult r;
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<Program> loaded;  // the program RUN "file" or CHAIN runs now
    // Fills in the place of a fault from the current Runtime's error_pos, which Runtime::execute
    // sets while the exception passes through. The file number picks both the name and the text
    // and is checked against both lists.
    auto locate = [&] {
        if (!rt) return;  // refused before it could start
        const auto& files = rt->program->files;
        r.file = rt->error_pos.file < files.size() ? files[rt->error_pos.file] : std::string();
        r.line = rt->error_pos.line;
        r.column = rt->error_pos.column;
        const auto& texts = rt->program->texts;
        if (rt->error_pos.file < texts.size()) r.source_line = line_of(*texts[rt->error_pos.file], r.line);
    };
    try {
        rt = std::make_unique<Runtime>(caller, program);
        rt->run_nested = run_nested_program;
        rt->statement_limit = limits.statements;
        std::size_t start = 0;
        std::vector<CommonValue> common;
        for (;;) {
            try {
                // On the first pass common is empty and pass_common stores nothing. A plain return
                // ends the whole run, while a ProgramSwitch goes round the loop again.
                rt->run(start, [&](Runtime& now) { pass_common(now, common); });
                break;
            } catch (ProgramSwitch& next) {
                std::unique_ptr<Program> next_program;
                if (next.source) {
                    try {
                        // Compiled for the first program's data_start, because the segment is
                        // emptied back to that address before the next run.
                        next_program = compile(*next.source, next.name, next.loader,
                                               caller.library().registry(), program.data_start);
                    } catch (const SyntaxError& e) {
                        // The error carries its own place; locate would name a position in the old
                        // program.
                        return syntax_result(e);
                    }
                }
                // Refers to the Program and not to the Runtime holding the pointer, so it stays
                // good when rt is replaced below.
                const Program& runs = next_program ? *next_program : *rt->program;
                auto following = std::make_unique<Runtime>(caller, runs);
                following->run_nested = run_nested_program;
                following->statement_limit = limits.statements;
                // The count goes on across programs, so the limit bounds the run as a whole: with
                // a limit of 1000 and 900 used, the next program has 100 left.
                following->statements = rt->statements;
                following->command_line = rt->command_line;
                // CHAIN keeps the files open; RUN closes them (when the old run goes).
                if (next.keep_files) {
                    following->files.machine = rt->files.machine;
                    // The exchange leaves an empty BasicFile in the old slot, so the old Runtime
                    // no longer holds the file when it is destroyed.
                    for (std::size_t n = 0; n < rt->files.files.size(); ++n)
                        following->files.files[n] = std::exchange(rt->files.files[n], BasicFile{});
                }
                // The old Runtime points at its Program, which may be the one in loaded, so it has
                // to go before loaded is replaced.
                rt = std::move(following);
                if (next_program) loaded = std::move(next_program);
                // Wipes the old program's variables. The COMMON values survive because next.common
                // holds copies of their bytes.
                caller.data().clear_from(program.data_start);
                start = next.start;
                common = std::move(next.common);
            }
        }
    } catch (const SyntaxError& e) {
        return syntax_result(e);  // the text of a program RUN or CHAIN reads
    } catch (const BasicError& e) {
        r.status = RunStatus::runtime_error;
        r.code = e.code();
        r.message = e.what();
        locate();
    } catch (const host::CallError& e) {
        r.status = RunStatus::call_error;
        r.message = e.what();
        locate();
    } catch (const machine::BreakRequested& e) {
        r.status = RunStatus::interrupted;
        r.message = e.what();
        locate();
    } catch (const machine::MouseExhausted& e) {
        r.status = RunStatus::mouse_exhausted;
        r.message = e.what();
        locate();
    } catch (const machine::KeysUsedUp& e) {
        r.status = RunStatus::keys_used_up;
        r.message = e.what();
        locate();
    } catch (const machine::InputExhausted& e) {
        r.status = RunStatus::keyboard_exhausted;
        r.message = e.what();
        locate();
    } catch (const KeyboardExhausted& e) {
        r.status = RunStatus::keyboard_exhausted;
        r.message = e.what();
        locate();
    } catch (const machine::EndlessWait& e) {
        r.status = RunStatus::endless_wait;
        r.message = e.what();
        locate();
    } catch (const machine::RunStopped& e) {
        r.status = RunStatus::stopped;
        r.message = e.what();
        locate();
    } catch (const StatementLimitReached&) {
        r.status = RunStatus::statement_limit;
        r.message = "The program ran past its limit of " + std::to_string(limits.statements) + " statements";
        locate();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // A fault of this host, not of the program: reported, never a crash.
        r.status = RunStatus::runtime_error;
        r.code = 51;
        r.message = std::string("Internal error: ") + e.what();
        locate();
    }
    return r;
}

RunResult run_source(host::Caller& caller, std::string_view source, const std::string& file_name,
                     const IncludeLoader& loader, const RunLimits& limits) {
    std::unique_ptr<Program> program;
    try {
        // The heap mark becomes the address of the first variable. Runtime::run refuses to start
        // if the mark has moved, so nothing may allocate in the data segment between here and the
        // run.
        program = compile(source, file_name, loader, caller.library().registry(), caller.data().heap_mark());
    } catch (const SyntaxError& e) {
        return syntax_result(e);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The program has not started, so this counts as a syntax error. line stays 0, and
        // describe names the file alone.
        RunResult r;
        r.status = RunStatus::syntax_error;
        r.message = std::string("Internal error: ") + e.what();
        r.file = file_name;
        return r;
    }
    return run_program(caller, *program, limits);
}

}  // namespace qbcall::host::basic
