/*
 * Turns the mouse, serial, speaker and printer options into devices of the machine.
 * configure_devices works on the configuration, before a machine is built from it, and
 * attach_devices on the finished machine; both parse the same --serial strings, so no parsed state
 * passes between them. DeviceOutputs connects the speaker and printer to files during the run, and
 * its finish completes those files afterwards. Most functions report a problem as a message to
 * print, while the DeviceOutputs constructor throws.
 */
#include "cli/device_options.hpp"

#include <fmt/core.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "cli/serial_lines.hpp"

namespace qbcall::cli {

namespace {

// One parsed --serial value; `line` has meaning only when the state is State::line.
struct SerialSetting {
    unsigned port = 0;  // 1 to 4
    enum class State { carrier, present, absent, line } state = State::present;
    LineRequest line;
};

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// nullopt with `error` empty for a value of no known form; with `error`
// set for a line that is malformed.
std::optional<SerialSetting> parse_serial(const std::string& text, std::string& error) {
    // The lower-case copy serves to recognise the port and the keywords. A line request is taken
    // from the original text, since a device path or file name depends on its case.
    const auto s = lower(text);
    // The shortest accepted form is six characters, such as "com1=x"; checking the size first
    // keeps s[3] and s[4] in range.
    if (s.size() < 6 || s.compare(0, 3, "com") != 0 || s[4] != '=' || s[3] < '1' || s[3] > '4')
        return std::nullopt;
    SerialSetting setting;
    setting.port = static_cast<unsigned>(s[3] - '0');
    const auto state = s.substr(5);
    if (state == "carrier") {
        setting.state = SerialSetting::State::carrier;
    } else if (state == "present") {
        setting.state = SerialSetting::State::present;
    } else if (state == "absent") {
        setting.state = SerialSetting::State::absent;
    } else if (auto line = parse_line_request(text.substr(5), error)) {
        setting.state = SerialSetting::State::line;
        setting.line = std::move(*line);
    } else {
        // An empty error stays empty, which tells serial_message to print the list of accepted
        // forms instead. The prefix repeats the port as typed, for example "--serial COM2: ".
        if (!error.empty()) error = "--serial " + text.substr(0, 4) + ": " + error;
        return std::nullopt;
    }
    return setting;
}

std::string serial_message(const std::string& text, const std::string& error) {
    if (!error.empty()) return error;
    return "--serial wants COMn=carrier, present, absent, pty, a device such as /dev/ttyS0, tcp:HOST:PORT, "
           "listen:PORT or file:IN,OUT with n from 1 to 4, not \"" +
           text + "\"";
}

}  // namespace

// Binds the options to the caller's object, which must outlive the parse. mouse_given is set by a
// callback, so that an empty script still counts as given.
void add_device_options(CLI::App& run, DeviceOptions& options) {
    run.add_option("--mouse", options.mouse,
                   "scripted mouse input, e.g. \"move 320,96; press left; release left\" (a batch run)")
        ->type_name("SCRIPT")
        ->each([&options](const std::string&) { options.mouse_given = true; });
    run.add_option("--serial", options.serial,
                   "a serial port: COMn=carrier, present or absent, or a line: COMn=/dev/ttyS0 (a host "
                   "device), pty, tcp:HOST:PORT, listen:PORT (on the loopback) or file:IN,OUT (repeatable)")
        ->type_name("COMn=STATE");
    run.add_option("--speaker", options.speaker, "write what the speaker played to FILE.wav")
        ->type_name("FILE.wav");
    run.add_option("--printer", options.printer,
                   "attach a printer on LPT1 that appends each print-screen page and what is printed "
                   "(LPRINT) to FILE")
        ->type_name("FILE");
}

std::optional<std::string> configure_devices(const DeviceOptions& options, machine::MachineConfig& config) {
    for (const auto& text : options.serial) {
        std::string error;
        const auto setting = parse_serial(text, error);
        if (!setting) return serial_message(text, error);
        // Ports count from 1 and the array from 0, so COM3 is element 2.
        auto& base = config.serial_ports[setting->port - 1];
        // A base of 0 stands for no port. The other states need one to exist, so they fill in the
        // standard base but leave a base that is already set. Values are applied in order, so of
        // "COM1=absent" and "COM1=present" the later one decides.
        if (setting->state == SerialSetting::State::absent)
            base = 0;
        else if (base == 0)
            base = machine::serial::standard_bases[setting->port - 1];
    }
    return std::nullopt;
}

std::optional<std::string> attach_devices(const DeviceOptions& options, machine::Machine& machine, bool batch,
                                          std::ostream* announcements) {
    for (const auto& text : options.serial) {
        std::string error;
        const auto setting = parse_serial(text, error);
        if (!setting) return serial_message(text, error);
        if (setting->state == SerialSetting::State::carrier)
            machine.serial().set_carrier(setting->port, true);
        if (setting->state == SerialSetting::State::line) {
            std::string announce;
            // open_line reports a line it cannot open by throwing; the message gets the port's
            // name in front and goes back like the others.
            try {
                machine.serial().attach(setting->port, open_line(setting->line, announce));
            } catch (const std::runtime_error& e) {
                return "--serial COM" + std::to_string(setting->port) + ": " + e.what();
            }
            // A null announcements stream suppresses the notice.
            if (!announce.empty() && announcements != nullptr)
                *announcements << "qbcall run: COM" << setting->port << " " << announce << "\n";
        }
    }
    // An interactive run returns here, so a mouse script is used in batch runs alone.
    if (!batch) {
        machine.mouse().set_idle_poll_limit(0);
        return std::nullopt;
    }
    if (options.mouse_given) {
        try {
            // ScriptedMouse rejects a malformed script with invalid_argument, which becomes a
            // message for the user.
            machine.mouse().set_source(std::make_unique<machine::ScriptedMouse>(options.mouse));
        } catch (const std::invalid_argument& e) {
            return std::string("--mouse: ") + e.what();
        }
    }
    return std::nullopt;
}

void report_line_failures(machine::Machine& machine, std::ostream& err) {
    for (unsigned n = 1; n <= 4; ++n) {
        const auto* uart = machine.serial().port(n);
        // Skips a port the machine does not have and one without a line attached.
        if (uart == nullptr || uart->line() == nullptr) continue;
        if (const auto why = uart->line()->failure(); !why.empty())
            err << "qbcall run: COM" << n << " stopped carrying bytes: " << why << "\n";
    }
}

// Tests the targets ahead of the run, so that a bad path shows up before the program has done its
// work.
std::optional<std::string> check_device_outputs(const DeviceOptions& options) {
    if (!options.speaker.empty())
        if (const auto problem = output_target_problem(options.speaker)) return "--speaker: " + *problem;
    if (!options.printer.empty())
        if (const auto problem = output_target_problem(options.printer)) return "--printer: " + *problem;
    // weakly_canonical also accepts a path whose last parts do not exist yet, as is usual for an
    // output, and resolves links in the part that does.
    if (!options.speaker.empty() && !options.printer.empty() &&
        std::filesystem::weakly_canonical(options.speaker) ==
            std::filesystem::weakly_canonical(options.printer))
        return "--speaker and --printer name the same file, " + options.speaker;
    return std::nullopt;
}

DeviceOutputs::DeviceOutputs(const DeviceOptions& options, machine::Machine& machine,
                             std::function<bool()> keep_recording)
    : machine_(machine) {
    if (!options.printer.empty()) {
        try {
            printer_ = std::make_shared<OutputFile>(options.printer);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string("--printer: ") + e.what());
        }
        // The callback shares ownership of the file. If opening the speaker file below throws, the
        // destructor does not run and this callback stays attached, still with a valid file.
        machine.print_screen().attach_printer(
            [printer = printer_](std::string_view page) { return printer->write(page.data(), page.size()); });
    }
    if (!options.speaker.empty()) {
        try {
            speaker_ = std::make_unique<OutputFile>(options.speaker);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string("--speaker: ") + e.what());
        }
        // Reserves the header's bytes at the start of the file, because the length is not known
        // until the sound has been written.
        const auto header = machine::Speaker::wav_header(0);  // filled in at the end
        speaker_->write(header.data(), header.size());
        // The callback holds a plain pointer, so speaker_ must outlive it; finish and the
        // destructor both detach it. keep is asked before each write, and a false from it means
        // that block is not written.
        machine.speaker().stream_wav(
            [file = speaker_.get(), keep = std::move(keep_recording)](
                const std::uint8_t* bytes, std::size_t size) { return keep() && file->write(bytes, size); });
    }
}

// Detaches the callbacks before the members are destroyed, also when finish was never called.
DeviceOutputs::~DeviceOutputs() {
    if (printer_) machine_.print_screen().attach_printer({});
    if (speaker_) machine_.speaker().stream_wav({});
}

namespace {

std::string clock_time(std::uint64_t seconds) {
    // 3725 seconds give 1:02:05; the hours are not padded and may pass 24.
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

// Completes both files and returns false if either could not be stored. A speaker failure does not
// keep the printer's output from being saved.
bool DeviceOutputs::finish(std::ostream& err) {
    bool ok = true;
    std::string error;
    if (speaker_) {
        auto& speaker = machine_.speaker();
        // The flush comes before the byte count is read, so that the header covers the last
        // samples too.
        speaker.flush_wav();
        const std::uint64_t bytes = speaker.wav_data_bytes();
        const auto header = machine::Speaker::wav_header(static_cast<std::uint32_t>(bytes));
        speaker_->write_at(0, header.data(), header.size());
        // Two bytes make one sample, so bytes / 2 / rate is the playing time in whole seconds,
        // rounded down.
        const auto recorded = clock_time(bytes / 2 / machine::Speaker::wav_sample_rate);
        if (speaker.wav_full())
            err << "qbcall run: --speaker: the recording stops after " << recorded
                << ", the most a WAV file holds; the rest of the run was not recorded\n";
        else if (speaker.wav_ended() && speaker_->good())
            err << "qbcall run: --speaker: the time limit ran out while the sound was written; "
                << speaker_->target() << " holds its first " << recorded << "\n";
        // The stream is detached before the file is put in place, so nothing is written to it
        // after that.
        speaker.stream_wav({});
        if (!speaker_->replace(error)) {
            err << "qbcall run: --speaker: " << error << "\n";
            ok = false;
        }
    }
    if (printer_) {
        machine_.print_screen().attach_printer({});
        if (!printer_->append(error)) {
            err << "qbcall run: --printer: " << error << "\n";
            ok = false;
        }
    }
    return ok;
}

}  // namespace qbcall::cli
