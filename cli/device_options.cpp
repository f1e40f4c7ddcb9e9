#include "cli/device_options.hpp"

#include <ostream>
#include <stdexcept>

namespace qbcall::cli {

void add_device_options(CLI::App& run, DeviceOptions& options) {
    run.add_option("--speaker", options.speaker, "write what the speaker played to FILE.wav");
    run.add_option("--printer", options.printer, "attach a printer that appends each print-screen page to FILE");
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
