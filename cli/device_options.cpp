#include "cli/device_options.hpp"

#include <cctype>
#include <ostream>
#include <stdexcept>

namespace qbcall::cli {

namespace {

struct SerialSetting {
    unsigned port = 0;  // 1 to 4
    enum class State { carrier, present, absent } state = State::present;
};

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<SerialSetting> parse_serial(const std::string& text) {
    const auto s = lower(text);
    if (s.size() < 6 || s.compare(0, 3, "com") != 0 || s[4] != '=' || s[3] < '1' || s[3] > '4')
        return std::nullopt;
    SerialSetting setting;
    setting.port = static_cast<unsigned>(s[3] - '0');
    const auto state = s.substr(5);
    if (state == "carrier")
        setting.state = SerialSetting::State::carrier;
    else if (state == "present")
        setting.state = SerialSetting::State::present;
    else if (state == "absent")
        setting.state = SerialSetting::State::absent;
    else
        return std::nullopt;
    return setting;
}

std::string serial_message(const std::string& text) {
    return "--serial wants COMn=carrier, COMn=present or COMn=absent with n from 1 to 4, not \"" + text +
           "\"";
}

}  // namespace

void add_device_options(CLI::App& run, DeviceOptions& options) {
    run.add_option("--mouse", options.mouse,
                   "scripted mouse input, e.g. \"move 320,96; press left; release left\" (a batch run)")
        ->type_name("SCRIPT")
        ->each([&options](const std::string&) { options.mouse_given = true; });
    run.add_option("--serial", options.serial,
                   "a serial port: COMn=carrier, COMn=present or COMn=absent (repeatable)")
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
        const auto setting = parse_serial(text);
        if (!setting) return serial_message(text);
        auto& base = config.serial_ports[setting->port - 1];
        if (setting->state == SerialSetting::State::absent)
            base = 0;
        else if (base == 0)
            base = machine::serial::standard_bases[setting->port - 1];
    }
    return std::nullopt;
}

std::optional<std::string> attach_devices(const DeviceOptions& options, machine::Machine& machine,
                                          bool batch) {
    for (const auto& text : options.serial) {
        const auto setting = parse_serial(text);
        if (!setting) return serial_message(text);
        if (setting->state == SerialSetting::State::carrier)
            machine.serial().set_carrier(setting->port, true);
    }
    if (!batch) {
        machine.mouse().set_idle_poll_limit(0);
        return std::nullopt;
    }
    if (options.mouse_given) {
        try {
            machine.mouse().set_source(std::make_unique<machine::ScriptedMouse>(options.mouse));
        } catch (const std::invalid_argument& e) {
            return std::string("--mouse: ") + e.what();
        }
    }
    return std::nullopt;
}

DeviceOutputs::DeviceOutputs(const DeviceOptions& options, machine::Machine& machine)
    : options_(options), machine_(machine) {
    if (!options.printer.empty()) {
        // Appended, never truncated: a file named as the printer keeps what it had.
        printer_ = std::make_shared<std::ofstream>(options.printer, std::ios::binary | std::ios::app);
        if (!*printer_) throw std::runtime_error("--printer: cannot write " + options.printer);
        machine.print_screen().attach_printer([printer = printer_](std::string_view page) {
            printer->write(page.data(), static_cast<std::streamsize>(page.size()));
            printer->flush();
            return printer->good();
        });
    }
    if (!options.speaker.empty()) {
        speaker_.open(options.speaker, std::ios::binary | std::ios::trunc);
        if (!speaker_) throw std::runtime_error("--speaker: cannot write " + options.speaker);
    }
}

bool DeviceOutputs::finish(std::ostream& err) {
    if (!speaker_.is_open()) return true;
    machine_.speaker().write_wav(speaker_);
    speaker_.close();
    if (speaker_.fail()) {
        err << "qbcall run: --speaker: could not write all of " << options_.speaker << "\n";
        return false;
    }
    return true;
}

}  // namespace qbcall::cli
