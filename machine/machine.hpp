// The modelled IBM PC: memory, I/O ports, the interrupt table with the
// services that answer it, the BIOS data area and the video adapters.
//
// The library never runs x86 code. It calls interrupt services the way real
// code does (vector number plus registers) and the models registered for each
// vector answer, so tests can drive a service without any CPU.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/bios_equipment.hpp"
#include "machine/bios_keyboard.hpp"
#include "machine/bios_system.hpp"
#include "machine/bios_video.hpp"
#include "machine/clock.hpp"
#include "machine/dos/drive_mapping.hpp"
#include "machine/dos/environment.hpp"
#include "machine/expanded_memory.hpp"
#include "machine/memory.hpp"
#include "machine/mouse_driver.hpp"
#include "machine/ports.hpp"
#include "machine/print_screen.hpp"
#include "machine/registers.hpp"
#include "machine/serial_ports.hpp"
#include "machine/speaker.hpp"
#include "machine/video.hpp"
#include "machine/video_card.hpp"

namespace qbcall::machine {

namespace dos {
class Dos;
}

struct MachineConfig {
    Display display = Display::colour;
    std::uint16_t columns = 80;  // 40 or 80 on the colour adapter; always 80 on the monochrome one
    std::uint16_t rows = 25;
    VideoTiming video_timing = VideoTiming::virtual_time;
    std::uint16_t conventional_kb = 640;
    // DOS: drives on host directories, the version it reports, handles per program (FILES=).
    std::vector<DriveMapping> drives = {{'C', ".", ""}};
    std::uint8_t dos_version_major = 5;
    std::uint8_t dos_version_minor = 0;
    std::uint16_t dos_files = 20;
    // The program's environment (NAME=value strings, dos/environment.hpp):
    // a small DOS-like set, never the host's own.
    std::vector<std::string> environment = dos::default_environment();
    // The mouse driver behind INT 33h: whether it is loaded, and the buttons.
    MouseSettings mouse{};
    // The UARTs fitted as COM1 to COM4 (0 for none), as the BIOS table lists them.
    std::array<std::uint16_t, 4> serial_ports = {serial::standard_bases[0], serial::standard_bases[1], 0, 0};
    // The machine clock: virtual (batch runs, tests) or the host's (interactive runs).
    ClockMode clock = ClockMode::virtual_time;
    // The time of day at power-on, where the BIOS tick count starts; unset:
    // the host's local time.
    std::optional<std::chrono::milliseconds> time_of_day = std::nullopt;
    // The date at power-on, in days from 1970-01-01 (machine/calendar.hpp);
    // unset: the host's local date. DOS's date and BASIC's DATE$ go on from
    // it a day at each midnight the clock passes.
    std::optional<std::int64_t> date = std::nullopt;
    // Memory above 1 MiB (INT 15h function 88h): an AT with 1 MiB of RAM,
    // 640 KB of it conventional, has the other 384 KB there.
    std::uint16_t extended_kb = 384;
    // An expanded memory manager behind INT 67h; none by default.
    std::optional<ExpandedMemorySettings> expanded_memory = std::nullopt;
    // Storage for the 1 MiB (memory_size bytes) that the host keeps and that
    // outlives the machine, cleared when the machine is made; none: the
    // machine has memory of its own. See Memory.
    std::uint8_t* memory_storage = nullptr;
    // The colour display's adapter: a VGA, an EGA (256 KiB) or a CGA.
    Adapter adapter = Adapter::vga;
};

// The user pressed Ctrl-Break and the program stops, as a BASIC program
// stops at a Ctrl-Break.
class BreakRequested : public std::runtime_error {
public:
    BreakRequested() : std::runtime_error("Break") {}
};

// The host ended the run from outside (a time limit ran out, a signal came):
// not the program's doing, and nothing the program can trap.
class RunStopped : public std::runtime_error {
public:
    RunStopped() : std::runtime_error("stopped by the host") {}
};

// Counters of the interrupt flag: how often it was cleared and set again.
struct InterruptFlagCounts {
    std::uint64_t disables = 0;
    std::uint64_t enables = 0;
};

class Machine {
public:
    using Service = std::function<void(Registers&)>;

    explicit Machine(MachineConfig config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineConfig& config() const { return config_; }
    Memory& memory() { return memory_; }
    const Memory& memory() const { return memory_; }
    PortBus& ports() { return ports_; }

    // A program's read of a byte of memory (BASIC's PEEK). Fields that a
    // device keeps up to date in the background on the real machine (the
    // BIOS tick count and midnight flag) are brought up to date first;
    // other bytes are read as they are.
    // The read passes the watchdog (machine/port_watchdog.hpp), which ends a
    // poll of a byte that can never change.
    std::uint8_t peek(std::uint16_t segment, std::uint16_t offset) {
        const std::uint32_t at = linear(segment, offset);
        if (at - clock_fields_start <= clock_fields_end - clock_fields_start) update_clock_field(at);
        const std::uint8_t value = memory_.read8(segment, offset);
        ports_.watchdog().read_memory(at, value);
        return value;
    }
    // A program's store of a byte (BASIC's POKE).
    void poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
        ports_.watchdog().wrote();
        memory_.write8(segment, offset, value);
    }

    // Port I/O as IN and OUT instructions do it; each access costs the
    // bus's time (timing::cost::port_access) on the machine clock.
    std::uint8_t in(std::uint16_t port) {
        clock_.work_cycles() += timing::cost::port_access;
        return ports_.in(port);
    }
    void out(std::uint16_t port, std::uint8_t value) {
        clock_.work_cycles() += timing::cost::port_access;
        ports_.out(port, value);
    }

    // The interrupt flag (CLI / STI).
    void disable_interrupts();
    void enable_interrupts();
    bool interrupts_enabled() const { return interrupts_enabled_; }
    const InterruptFlagCounts& interrupt_flag_counts() const { return flag_counts_; }

    // Interrupt services. A vector without a service behaves as one that
    // points at an IRET: the registers come back unchanged.
    Service set_service(std::uint8_t vector, Service service);
    bool has_service(std::uint8_t vector) const { return static_cast<bool>(services_[vector]); }
    void interrupt(std::uint8_t vector, Registers& regs);

    // The display the BIOS data area names, and the adapters themselves.
    Display display() const;
    CrtStatusPort& crt_status(Display which) {
        return which == Display::monochrome ? mono_status_ : colour_status_;
    }
    // The CRT controller (and mode and colour-select registers) of an adapter.
    CrtController& crtc(Display which) { return which == Display::monochrome ? mono_crtc_ : colour_crtc_; }
    const CrtController& crtc(Display which) const {
        return which == Display::monochrome ? mono_crtc_ : colour_crtc_;
    }
    // The colour adapter's graphics hardware: planes, registers, DAC.
    VideoCard& video_card() { return video_card_; }
    const VideoCard& video_card() const { return video_card_; }
    // The offset in the display's buffer of the first cell it shows: the
    // controller's start address.
    std::uint16_t displayed_start() const { return crtc(display()).start_offset(); }
    void set_video_timing(VideoTiming timing);

    // Sets up the BIOS data area for a display, as the BIOS does at power-on
    // or a mode set: equipment bits, mode, columns, controller port, page size.
    void configure_display(Display display, std::uint16_t columns);

    // The one clock of the machine, with the BIOS tick count and INT 1Ah.
    MachineClock& clock() { return clock_; }
    // The machine's local date and time now: the power-on date and the days
    // the clock has passed since, and the time of day of the BIOS tick count
    // as DOS reads it (tm_year from 1900, tm_mon from 0, tm_wday from Sunday).
    std::tm local_time();
    // A new date (days from 1970-01-01), as DOS's set-date function gives
    // the machine: the days pass on from it.
    void set_date(std::int64_t days) { start_days_ = days - clock_.days_passed(); }
    // Timer channel 2 and port 61h, and what the speaker played.
    Speaker& speaker() { return speaker_; }
    // INT 05h and the printer the host attaches to it.
    PrintScreen& print_screen() { return print_screen_; }
    // The expanded memory manager, when one is configured.
    ExpandedMemoryManager* expanded_memory() { return expanded_memory_.get(); }

    // Ctrl-Break on the keyboard: the BIOS sets bit 7 of 0040:0071 and
    // raises interrupt 1Bh, whose handler notes the break. Waits that a
    // program cannot leave otherwise (DELAY) and the BASIC host check for it
    // with check_break(), which throws BreakRequested once per break.
    void ctrl_break();
    bool break_pending() const { return break_pending_.load(); }
    // Throws BreakRequested after a Ctrl-Break, RunStopped after a stop.
    void check_break();

    // A host's request to end the run where it is (a time limit, a signal):
    // safe from any thread and from a signal handler. Every wait that checks
    // for a break looks at it and throws RunStopped, and so does the BASIC
    // host before its next statement; it stays requested, so the program
    // cannot go on.
    void request_stop() noexcept;
    bool stop_requested() const noexcept { return stop_requested_.load(std::memory_order_relaxed); }
    // A flag that request_stop also sets (after the stop itself): the flag
    // an interpreter already tests before each statement, so that looking
    // for a stop costs it nothing. One at a time; cleared by its owner
    // (clear_stop_listener waits for a request_stop under way to be done).
    void set_stop_listener(std::atomic<bool>* flag) noexcept { stop_listener_.store(flag); }
    void clear_stop_listener(std::atomic<bool>* flag) noexcept;

    // The ROM BIOS services the machine answers with.
    BiosVideo& bios_video() { return bios_video_; }
    Keyboard& keyboard() { return keyboard_; }
    // The mouse driver (INT 33h when installed) and the host's feed of the mouse.
    MouseDriver& mouse() { return mouse_; }
    const MouseDriver& mouse() const { return mouse_; }
    // The serial ports' UARTs and the BIOS serial service (INT 14h).
    SerialPorts& serial() { return serial_; }
    // The DOS behind interrupt 21h.
    dos::Dos& dos() { return *dos_; }

private:
    // The tick count's four bytes and the midnight flag, linearly.
    static constexpr std::uint32_t clock_fields_start = 0x400 + 0x6C;
    static constexpr std::uint32_t clock_fields_end = 0x400 + 0x70;
    void update_clock_field(std::uint32_t at);
    void initialise_bios_data_area();

    MachineConfig config_;
    Memory memory_ = config_.memory_storage ? Memory(config_.memory_storage) : Memory();
    MachineClock clock_;
    std::int64_t start_days_ = 0;  // the power-on date, days from 1970-01-01
    PortBus ports_;
    CrtStatusPort mono_status_;
    CrtStatusPort colour_status_;
    CrtController mono_crtc_{ports_, mono_crtc_base, false};
    CrtController colour_crtc_{
        ports_, colour_crtc_base, true,
        config_.adapter == Adapter::cga ? CrtController::register_count : CrtController::vga_register_count};
    VideoCard video_card_{config_.adapter, memory_, ports_, colour_crtc_, colour_status_};
    BiosVideo bios_video_{memory_, ports_, video_card_};
    Keyboard keyboard_{*this};
    Speaker speaker_{ports_, clock_};
    BiosEquipment equipment_{memory_};
    BiosSystem system_{config_.extended_kb};
    PrintScreen print_screen_{memory_};
    std::unique_ptr<ExpandedMemoryManager> expanded_memory_;
    MouseDriver mouse_{*this, config_.mouse};
    SerialPorts serial_{memory_, ports_, config_.serial_ports};
    std::array<Service, 256> services_{};
    bool interrupts_enabled_ = true;
    InterruptFlagCounts flag_counts_{};
    std::atomic<bool> break_pending_{false};
    std::atomic<bool> stop_requested_{false};
    std::atomic<std::atomic<bool>*> stop_listener_{nullptr};
    std::atomic<int> stopping_{0};  // request_stops under way
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::unique_ptr<dos::Dos> dos_;
};

}  // namespace qbcall::machine
