#include "cli/device_options.hpp"

#include <fmt/core.h>

#include <cctype>
#include <filesystem>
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

std::optional<std::string> check_device_outputs(const DeviceOptions& options) {
    if (!options.speaker.empty())
        if (const auto problem = output_target_problem(options.speaker)) return "--speaker: " + *problem;
    if (!options.printer.empty())
        if (const auto problem = output_target_problem(options.printer)) return "--printer: " + *problem;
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
        machine.print_screen().attach_printer(
            [printer = printer_](std::string_view page) { return printer->write(page.data(), page.size()); });
    }
    if (!options.speaker.empty()) {
        try {
            speaker_ = std::make_unique<OutputFile>(options.speaker);
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(std::string("--speaker: ") + e.what());
        }
        const auto header = machine::Speaker::wav_header(0);  // filled in at the end
        speaker_->write(header.data(), header.size());
        machine.speaker().stream_wav(
            [file = speaker_.get(), keep = std::move(keep_recording)](
                const std::uint8_t* bytes, std::size_t size) { return keep() && file->write(bytes, size); });
    }
}

DeviceOutputs::~DeviceOutputs() {
    if (printer_) machine_.print_screen().attach_printer({});
    if (speaker_) machine_.speaker().stream_wav({});
}

namespace {

std::string clock_time(std::uint64_t seconds) {
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace

bool DeviceOutputs::finish(std::ostream& err) {
    bool ok = true;
    std::string error;
    if (speaker_) {
        auto& speaker = machine_.speaker();
        speaker.flush_wav();
        const std::uint64_t bytes = speaker.wav_data_bytes();
        const auto header = machine::Speaker::wav_header(static_cast<std::uint32_t>(bytes));
        speaker_->write_at(0, header.data(), header.size());
        const auto recorded = clock_time(bytes / 2 / machine::Speaker::wav_sample_rate);
        if (speaker.wav_full())
            err << "qbcall run: --speaker: the recording stops after " << recorded
                << ", the most a WAV file holds; the rest of the run was not recorded\n";
        else if (speaker.wav_ended() && speaker_->good())
            err << "qbcall run: --speaker: the time limit ran out while the sound was written; "
                << speaker_->target() << " holds its first " << recorded << "\n";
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
