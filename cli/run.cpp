// qbcall run PROGRAM.BAS: compile a QuickBASIC program and run it on the
// modelled PC, with the library's routines to CALL.
//
// Batch (scripted keys, --text, or no terminal): the program runs to its end
// and the final screen is shown, in colour or as plain text; a key wait after
// the script is used up stops the run with a message. Interactive (a terminal
// and no batch options): the modelled screen is drawn live in the terminal's
// alternate screen, and the terminal's keys go into the modelled keyboard.
#include <fmt/core.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/clock_options.hpp"
#include "cli/colour.hpp"
#include "cli/commands.hpp"
#include "cli/device_options.hpp"
#include "cli/golden.hpp"
#include "cli/input_keys.hpp"
#include "cli/output_files.hpp"
#include "cli/program_options.hpp"
#include "cli/program_source.hpp"
#include "cli/run_control.hpp"
#include "cli/screenshot.hpp"
#include "cli/terminal.hpp"
#include "cli/terminal_view.hpp"
#include "cli/window.hpp"
#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/key_script.hpp"
#include "host/source_files.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"

namespace qbcall::cli {

namespace {

struct RunOptions {
    std::string program;
    std::vector<std::string> drives;
    std::vector<std::string> includes;  // --include: host folders for $INCLUDE files
    bool mono = false;
    bool ega = false;
    bool cga = false;
    bool realtime = false;
    std::string keys;
    bool keys_given = false;
    std::string keys_from;  // --keys-from FILE
    std::string expect;     // --expect SCREEN.txt|.png
    bool update = false;    // --update: write the --expect file
    std::string record_to;  // qbcall record --to SESSION.keys
    bool text = false;
    std::string color = "auto";
    std::string png;
    double timeout = 0;
    bool window = false;
    DeviceOptions devices;  // --mouse, --serial, --speaker, --printer
    ClockOptions clock;     // --date, --time
    ProgramOptions dos;     // the command line and --env
};

// QuickBASIC's own save format is a binary image of its tokens, starting
// with FCh; a program saved as text never holds a NUL byte.
// QuickBASIC's binary save format starts with the byte FCh, which no text
// in the host's encoding or code page 437 starts a program with.
bool binary_save_format(std::string_view text) {
    return !text.empty() && static_cast<unsigned char>(text[0]) == 0xFC;
}

// Any other file with a NUL byte near its start is no program text either.
bool binary_file(std::string_view text) {
    return text.substr(0, 512).find('\0') != std::string_view::npos;
}

// The pictures of a live view: the card's picture, drawn with the VGA
// font (read when a picture is first wanted, not at start-up), and the
// screenshot key's files NAME-1.png, NAME-2.png, ... beside the --png file
// (qbcall-N.png here without one).
class LivePictures {
public:
    explicit LivePictures(const std::string& png)
        : final_picture_(png.empty() ? std::string("qbcall.png") : png) {}

    Picture picture(const machine::Machine& m) {
        if (!font_) {
            std::string error;
            font_ = ConsoleFont::load_default(error);
            if (!font_) font_.emplace();  // blank glyphs; the graphics modes need none
        }
        return picture_of(m, *font_);
    }
    void screenshot(const machine::Machine& m) {
        auto path = final_picture_;
        path.replace_filename(fmt::format("{}-{}{}", final_picture_.stem().string(), ++shots_,
                                          final_picture_.extension().string()));
        std::string error;
        write_png(path.string(), at_display_size(picture(m)), error);  // as --png writes it
    }

private:
    std::filesystem::path final_picture_;
    int shots_ = 0;
    std::optional<ConsoleFont> font_;
};

// The program runs with the keys and mouse of a live view (the terminal or
// a window); the screen is shown as it changes: at every frame of a routine
// that waits for the retrace, after each BIOS video call (BASIC's own
// output) and while the program waits for keys.
template <class Session>
host::basic::RunResult run_live(machine::Machine& machine, host::Caller& caller,
                                const host::basic::Program& program, Session& session) {
    machine.keyboard().set_source(session.key_source());
    machine.keyboard().set_idle_poll_limit(0);
    machine.mouse().set_source(session.mouse_source());
    machine.mouse().set_idle_poll_limit(0);
    // While the program waits on the clock (DELAY, a TIMER loop) the screen
    // is shown and typed keys reach the buffer, as the keyboard interrupt
    // would bring them in.
    machine.clock().on_idle([&machine] { machine.keyboard().source()->poll(machine); });
    // A person can end a wait that never ends; a batch run ends it itself.
    machine.ports().watchdog().set_limit(0);
    auto redraw = [&session] { session.draw(); };
    machine.crt_status(machine::Display::colour).on_frame(redraw);
    machine.crt_status(machine::Display::monochrome).on_frame(redraw);
    auto bios = std::make_shared<machine::Machine::Service>();
    *bios = machine.set_service(0x10, [bios, redraw](machine::Registers& r) {
        (*bios)(r);
        redraw();
    });
    // Nothing may reach the session once it is gone, however the run ends.
    struct Detach {
        machine::Machine& machine;
        std::shared_ptr<machine::Machine::Service> bios;
        ~Detach() {
            machine.clock().on_idle({});
            machine.crt_status(machine::Display::colour).on_frame({});
            machine.crt_status(machine::Display::monochrome).on_frame({});
            machine.set_service(0x10, *bios);
            machine.keyboard().set_source(nullptr);
            machine.mouse().set_source(nullptr);
        }
    } detach{machine, bios};
    return host::basic::run_program(caller, program);
}

host::basic::RunResult run_interactive(machine::Machine& machine, host::Caller& caller,
                                       const host::basic::Program& program, const std::string& png,
                                       std::function<void(const machine::Keystroke&)> typed, bool colour) {
    LivePictures pictures(png);
    TerminalSession::Options session_options;
    session_options.typed = std::move(typed);
    session_options.colour = colour;
    session_options.picture = [&pictures](const machine::Machine& m) { return pictures.picture(m); };
    session_options.screenshot = [&pictures](const machine::Machine& m) { pictures.screenshot(m); };
    TerminalSession session(machine, session_options);
    return run_live(machine, caller, program, session);
}

// A key script from a file: its line breaks are for reading and type
// nothing ({Enter} is Enter).
std::optional<std::string> read_key_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    std::array<char, 4096> buffer{};
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (text.size() > (1u << 20)) return std::nullopt;
    }
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text;
}

// The keys a person typed, as a key script with the pauses between them
// (pauses under a twentieth of a second are typing, not waiting).
bool save_session(const std::string& path, const std::vector<machine::Keystroke>& typed) {
    std::size_t unwritten = 0;
    const auto shortest = std::chrono::duration_cast<machine::MachineTime>(std::chrono::milliseconds(50));
    std::string text = host::key_script_text(typed, shortest, unwritten);
    if (text.empty() || text.back() != '\n') text += '\n';
    std::string error;
    try {
        OutputFile out(path);
        out.write(text.data(), text.size());
        if (!out.replace(error)) {
            std::cerr << "qbcall record: --to: " << error << "\n";
            return false;
        }
    } catch (const std::runtime_error& e) {
        std::cerr << "qbcall record: --to: " << e.what() << "\n";
        return false;
    }
    const std::size_t written = typed.size() - unwritten;
    std::cerr << "qbcall record: " << written << " key" << (written == 1 ? "" : "s") << " written to " << path
              << "; replay with --keys-from " << path << "\n";
    if (unwritten != 0)
        std::cerr << "qbcall record: " << unwritten << " key" << (unwritten == 1 ? "" : "s")
                  << " the key script cannot name left out\n";
    return true;
}

// The end of every run, however it ended: the final screen, the picture,
// the sound and the printed pages, then the status.
int finish_run(const RunOptions& options, machine::Machine& machine, const host::basic::RunResult& result,
               DeviceOutputs& outputs, const RunControl* control) {
    using host::basic::RunStatus;
    const auto sgr =
        !options.text && colour_wanted(options.color, STDOUT_FILENO) ? Sgr::for_output() : std::nullopt;
    std::cout << (sgr ? render_ansi(machine, *sgr) : render_text(machine)) << std::flush;
    bool written = true;
    if (!options.png.empty()) {
        std::string error;
        if (!save_screen(machine, options.png, error)) {
            std::cerr << "qbcall run: --png: " << error << "\n";
            written = false;
        }
    }
    written = outputs.finish(std::cerr) && written;
    // The golden screen: written anew, or compared.
    bool differs = false;
    if (!options.expect.empty()) {
        std::string error;
        if (options.update) {
            bool changed = false;
            if (!write_golden(machine, options.expect, changed, error)) {
                std::cerr << "qbcall run: --update: " << error << "\n";
                written = false;
            } else {
                std::cerr << "qbcall run: " << (changed ? "wrote " : "already the final screen: ")
                          << options.expect << "\n";
            }
        } else if (const auto difference = screen_difference(machine, options.expect, error)) {
            std::cerr << "qbcall run: " << *difference;
            differs = true;
        } else if (!error.empty()) {
            std::cerr << "qbcall run: --expect: " << error << "\n";
            written = false;
        }
    }
    report_line_failures(machine, std::cerr);
    if (control != nullptr) {
        if (const auto status = control->stopped_status()) {
            std::cerr << control->stopped_message(result) << "\n";
            return *status;
        }
    }
    const auto report = [&result] {
        std::cerr << located_report(result.describe(), result.source_line, result.line, result.column);
    };
    if (result.status == RunStatus::interrupted) {
        report();
        return exit_status::interrupted;
    }
    if (result.status == RunStatus::keys_used_up) {
        // A program that polls the keyboard for ever has been given every
        // scripted key: the batch run is over, and that is no fault.
        report();
    } else if (result.status != RunStatus::ended) {
        report();
        return exit_status::program_error;
    }
    if (!written) return exit_status::usage;
    return differs ? exit_status::program_error : exit_status::ended;
}

int run_program(const RunOptions& options) {
    // The program: a file, or standard input for "-".
    const bool from_stdin = options.program == "-";
    const std::filesystem::path path(from_stdin ? std::string("-") : options.program);
    const std::string display_name = from_stdin ? std::string("<stdin>") : path.filename().string();
    if (options.window && (options.keys_given || options.devices.mouse_given || options.text)) {
        std::cerr << "qbcall run: --window takes its keys and mouse from the window; it does not go with "
                  << (options.keys_given            ? "--keys"
                      : options.devices.mouse_given ? "--mouse"
                                                    : "--text")
                  << "\n";
        return exit_status::usage;
    }
    const bool batch = !options.window && (options.keys_given || !options.keys_from.empty() ||
                                           options.devices.mouse_given || options.text || from_stdin ||
                                           !isatty(STDIN_FILENO) || !terminal_can_draw(STDOUT_FILENO));
    if (!options.record_to.empty() && batch) {
        std::cerr << "qbcall record: records what a person types: it needs a terminal on standard input and "
                     "output\n";
        return exit_status::usage;
    }
    // A batch run's time limit and signals, from the first byte read to the
    // last output written; a window's run takes Ctrl-C and SIGTERM in its
    // terminal the same way.
    std::optional<RunControl> control;
    if (batch || options.window) control.emplace(batch ? options.timeout : 0.0, display_name);
    // A regular file (or standard input) of at most 16 MiB, read once.
    const host::SourceText read =
        from_stdin ? host::read_program_input(STDIN_FILENO, display_name) : host::read_program_file(path);
    if (!read.text) {
        std::cerr << "qbcall run: " << read.error << "\n";
        return exit_status::usage;
    }
    if (binary_save_format(*read.text)) {
        std::cerr << "qbcall run: " << options.program
                  << " is in QuickBASIC's binary save format, not text; open it in QuickBASIC and save it "
                     "as text (Save As, Text), then run that file\n";
        return exit_status::usage;
    }
    if (binary_file(*read.text)) {
        std::cerr << "qbcall run: " << options.program
                  << " is a binary file (it holds NUL bytes), not a BASIC program's text\n";
        return exit_status::usage;
    }
    // UTF-8 or code page 437, read as code page 437.
    const host::Cp437Source source = host::to_code_page_437(*read.text);
    if (source.fault) {
        const auto& f = *source.fault;
        std::cerr << located_report(fmt::format("{}:{}:{}: {}", display_name, f.line, f.column, f.message),
                                    f.line_text, f.line, f.column);
        return exit_status::program_error;
    }
    host::IncludeSearch include_search{project_include_folder(), {}};
    for (const auto& folder : options.includes) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) {
            std::cerr << "qbcall run: --include " << folder << " is not a directory\n";
            return exit_status::usage;
        }
        include_search.folders.emplace_back(folder);
    }

    if (!options.png.empty()) {
        std::string error;
        if (!ConsoleFont::load_default(error)) {
            std::cerr << "qbcall run: --png: " << error << "\n";
            return exit_status::usage;
        }
        if (const auto problem = output_target_problem(options.png)) {
            std::cerr << "qbcall run: --png: " << *problem << "\n";
            return exit_status::usage;
        }
    }
    if (options.update && options.expect.empty()) {
        std::cerr << "qbcall run: --update writes the file --expect names; give --expect FILE\n";
        return exit_status::usage;
    }
    if (!options.expect.empty()) {
        std::error_code ec;
        if (options.update) {
            if (const auto problem = output_target_problem(options.expect)) {
                std::cerr << "qbcall run: --update: " << *problem << "\n";
                return exit_status::usage;
            }
        } else if (!std::filesystem::is_regular_file(options.expect, ec)) {
            std::cerr << "qbcall run: --expect: " << options.expect
                      << " is not there (or not a file); --update writes it from a run\n";
            return exit_status::usage;
        }
    }
    if (!options.record_to.empty()) {
        if (const auto problem = output_target_problem(options.record_to)) {
            std::cerr << "qbcall record: --to: " << *problem << "\n";
            return exit_status::usage;
        }
    }
    if (const auto problem = check_device_outputs(options.devices)) {
        std::cerr << "qbcall run: " << *problem << "\n";
        return exit_status::usage;
    }

    machine::MachineConfig config;
    // Drives: C: is the current directory unless --drive maps it elsewhere.
    for (const auto& d : options.drives) {
        if (d.size() < 3 || d[1] != '=' || !std::isalpha(static_cast<unsigned char>(d[0]))) {
            std::cerr << "qbcall run: --drive wants LETTER=DIRECTORY, not " << d << "\n";
            return exit_status::usage;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(d[0])));
        const std::string directory = d.substr(2);
        std::error_code ec;
        if (!std::filesystem::is_directory(directory, ec)) {
            std::cerr << "qbcall run: --drive " << letter << ": " << directory << " is not a directory\n";
            return exit_status::usage;
        }
        std::erase_if(config.drives, [&](const machine::DriveMapping& m) { return m.letter == letter; });
        config.drives.push_back({letter, directory, ""});
    }
    if (options.mono) config.display = machine::Display::monochrome;
    if (options.ega) config.adapter = machine::Adapter::ega;
    if (options.cga) config.adapter = machine::Adapter::cga;
    if (options.realtime) config.video_timing = machine::VideoTiming::real_time;
    if (const auto bad = configure_program(options.dos, config)) {
        std::cerr << "qbcall run: " << *bad << "\n";
        return exit_status::usage;
    }
    if (const auto bad = configure_clock(options.clock, config, std::getenv("SOURCE_DATE_EPOCH"))) {
        std::cerr << "qbcall run: " << *bad << "\n";
        return exit_status::usage;
    }
    if (const auto bad = configure_devices(options.devices, config)) {
        std::cerr << "qbcall run: " << *bad << "\n";
        return exit_status::usage;
    }
    // A batch run lives on the virtual clock: its waits take no wall time.
    config.clock = batch ? machine::ClockMode::virtual_time : machine::ClockMode::host_time;
    machine::Machine machine(config);
    frame::Library library(machine, routines::registry());
    host::Caller caller(library);
    if (const auto bad = start_program(options.dos, machine)) {
        std::cerr << "qbcall run: " << *bad << "\n";
        return exit_status::usage;
    }
    if (const auto bad = attach_devices(options.devices, machine, batch, &std::cerr)) {
        std::cerr << "qbcall run: " << *bad << "\n";
        return exit_status::usage;
    }
    if (batch) {
        if (options.keys_given || !options.keys_from.empty()) {
            std::string script = options.keys;
            if (!options.keys_from.empty()) {
                const auto text = read_key_file(options.keys_from);
                if (!text) {
                    std::cerr << "qbcall run: --keys-from: cannot read " << options.keys_from
                              << " (a file of at most 1 MiB)\n";
                    return exit_status::usage;
                }
                script += *text;
            }
            try {
                machine.keyboard().set_source(
                    std::make_unique<machine::ScriptedKeys>(host::parse_key_script(script)));
            } catch (const std::invalid_argument& e) {
                std::cerr << "qbcall run: " << (options.keys_from.empty() ? "--keys: " : "--keys-from: ")
                          << e.what() << "\n";
                return exit_status::usage;
            }
        } else if (!from_stdin && !isatty(STDIN_FILENO)) {
            machine.keyboard().set_source(std::make_unique<StreamKeys>(STDIN_FILENO));
        } else {
            machine.keyboard().set_source(
                std::make_unique<machine::ScriptedKeys>(std::vector<machine::Keystroke>{}));
        }
    }

    // Included files: the project's own, then beside the including file
    // (for the program, the DOS directory it was loaded from, when it lies on
    // a drive), the current DOS directory, and the --include folders.
    const host::basic::IncludeLoader loader =
        host::include_loader(machine, from_stdin ? std::nullopt : host::dos_directory_of(machine, path),
                             std::move(include_search));
    std::unique_ptr<host::basic::Program> program;
    if (control) control->compiling();
    try {
        program = host::basic::compile(source.text, display_name, loader, library.registry(),
                                       caller.data().heap_mark());
    } catch (const host::basic::SyntaxError& e) {
        std::cerr << located_report(
            fmt::format("{}:{}:{}: {}", e.file(), e.pos().line, e.pos().column, e.what()), e.source_line(),
            e.pos().line, e.pos().column);
        return exit_status::program_error;
    }

    // Only now is anything opened for writing.
    std::optional<DeviceOutputs> outputs;
    try {
        outputs.emplace(options.devices, machine, &RunControl::keep_recording);
    } catch (const std::runtime_error& e) {
        std::cerr << "qbcall run: " << e.what() << "\n";
        return exit_status::usage;
    }
    host::basic::RunResult result;
    // Nothing may stop the machine once it is gone, however the run ends.
    struct Ran {
        RunControl* control;
        ~Ran() {
            if (control != nullptr) control->writing_outputs();
        }
    } ran{control ? &*control : nullptr};
    if (control) control->running(machine);
    if (batch) {
        result = host::basic::run_program(caller, *program);
    } else if (options.window) {
        LivePictures pictures(options.png);
        WindowSession::Options window_options;
        window_options.title = "qbcall - " + display_name;
        window_options.picture = [&pictures](const machine::Machine& m) { return pictures.picture(m); };
        window_options.screenshot = [&pictures](const machine::Machine& m) { pictures.screenshot(m); };
        std::optional<WindowSession> window;
        try {
            window.emplace(machine, window_options);
        } catch (const WindowUnavailable& e) {
            std::cerr << "qbcall run: --window: " << e.what() << "\n";
            return exit_status::usage;
        }
        result = run_live(machine, caller, *program, *window);
    } else {
        // qbcall record keeps each key with the machine time since the one
        // before it.
        std::vector<machine::Keystroke> typed;
        machine::MachineTime last{0};
        std::function<void(const machine::Keystroke&)> keep;
        if (!options.record_to.empty())
            keep = [&](const machine::Keystroke& k) {
                const machine::MachineTime now = machine.clock().now();
                typed.push_back(k);
                typed.back().wait = now - last;
                last = now;
            };
        result = run_interactive(machine, caller, *program, options.png, keep,
                                 colour_wanted(options.color, STDOUT_FILENO));
        if (!options.record_to.empty() && !save_session(options.record_to, typed)) return exit_status::usage;
    }
    return finish_run(options, machine, result, *outputs, control ? &*control : nullptr);
}

}  // namespace

void add_run_command(CLI::App& app, int& status) {
    auto* run = app.add_subcommand("run", "Run a QuickBASIC program that calls the library");
    static RunOptions options;
    run->add_option("program", options.program, "the .BAS file, or - to read the program from standard input")
        ->required();
    run->add_option("--drive", options.drives, "map a DOS drive onto a directory, e.g. C=DIR (repeatable)");
    run->add_option("--include", options.includes,
                    "a host folder where $INCLUDE files are looked for after the program's folder and the "
                    "current DOS directory (repeatable)")
        ->type_name("DIR");
    run->add_flag("--mono", options.mono, "a monochrome display adapter");
    auto* ega = run->add_flag("--ega", options.ega, "the colour adapter an EGA (default: a VGA)");
    run->add_flag("--cga", options.cga, "the colour adapter a CGA (default: a VGA)")->excludes(ega);
    run->add_flag("--realtime", options.realtime, "video timing in real time");
    run->add_option(
           "--keys", options.keys,
           "scripted keyboard input, e.g. \"HELLO{Enter}{F1}\" (without it, a standard input that is "
           "not a terminal is typed)")
        ->each([](const std::string&) { options.keys_given = true; });
    run->add_option(
           "--keys-from", options.keys_from,
           "scripted keyboard input from FILE, such as qbcall record saves (line breaks type nothing; "
           "after --keys when both are given)")
        ->type_name("FILE");
    run->add_flag("--text", options.text, "show the final screen as plain text");
    add_device_options(*run, options.devices);
    add_clock_options(*run, options.clock);
    add_program_options(*run, options.dos);
    run->add_option("--color", options.color,
                    "colour in the live view and the final screen: auto (a terminal with colours, NO_COLOR "
                    "unset, TERM not dumb), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    run->add_option("--png", options.png,
                    "write the final screen to FILE as a PNG picture (interactively, Ctrl+Shift+F12 writes "
                    "FILE-1.png, FILE-2.png, ... of the screen as it is)")
        ->type_name("FILE");
    run->add_flag("--window", options.window,
                  "show the screen in a window (SDL2, loaded only then) at the card's shape, scaled by whole "
                  "multiples, with its keys and mouse; closing it ends the run as a Break");
    run->add_option("--timeout", options.timeout,
                    "end a batch run SECONDS after it starts, reading, compiling, running and writing "
                    "outputs (status 124); the outputs show where it stopped")
        ->type_name("SECONDS")
        ->check(CLI::Validator(
            [](const std::string& text) { return timeout_problem(text).value_or(std::string()); },
            "SECONDS"));
    run->add_option("--expect", options.expect,
                    "compare the final screen with FILE (.png: a picture, else the screen as text); a "
                    "difference is status 1, with the rows that differ")
        ->type_name("FILE");
    run->add_flag("--update", options.update, "write the --expect file from this run instead of comparing");
    run->footer(exit_status_help);
    run->callback([&status] { status = run_program(options); });
}

void add_record_command(CLI::App& app, int& status) {
    auto* record = app.add_subcommand(
        "record",
        "Run a QuickBASIC program in the terminal and save the keys typed, to replay in a batch run");
    static RunOptions options;
    record->add_option("program", options.program, "the .BAS file")->required();
    record
        ->add_option("--to", options.record_to, "the key script to write (a file for qbcall run --keys-from)")
        ->type_name("SESSION.keys")
        ->required();
    record->add_option("--drive", options.drives,
                       "map a DOS drive onto a directory, e.g. C=DIR (repeatable)");
    record->add_flag("--mono", options.mono, "a monochrome display adapter");
    add_clock_options(*record, options.clock);
    add_program_options(*record, options.dos);
    record->footer(exit_status_help);
    record->callback([&status] { status = run_program(options); });
}

}  // namespace qbcall::cli
