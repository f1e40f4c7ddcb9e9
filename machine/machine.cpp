#include "machine/machine.hpp"

#include <algorithm>
#include <ctime>

#include "machine/bios_data_area.hpp"
#include "machine/calendar.hpp"
#include "machine/dos/dos.hpp"

namespace qbcall::machine {

namespace {
// Scan lines in oscillator cycles (colour: 912 dots of 14.318 MHz, 15.7 kHz;
// monochrome: 18.4 kHz) and lines a frame (about 60 Hz and 50 Hz).
constexpr MachineTime colour_line{912};
constexpr std::int64_t colour_lines = 262;
constexpr MachineTime mono_line{777};
constexpr std::int64_t mono_lines = 370;
// Undriven status bits: high on the monochrome card, low on the colour card.
constexpr std::uint8_t mono_idle_bits = 0xF0;
constexpr std::uint8_t colour_idle_bits = 0x00;
}  // namespace

Machine::Machine(MachineConfig config)
    : config_(config),
      clock_(memory_, config_.clock, config_.time_of_day ? *config_.time_of_day : host_time_of_day()),
      mono_status_(ports_, clock_, mono_crtc_base, mono_line, mono_lines, mono_idle_bits),
      colour_status_(ports_, clock_, colour_crtc_base, colour_line, colour_lines, colour_idle_bits) {
    ports_.watchdog().attach(clock_);
    set_video_timing(config_.video_timing);
    initialise_bios_data_area();
    bios_video_.install_rom_fonts();
    // BIOS services (video 10h, keyboard 16h) are installed here.
    set_service(0x10, [this](Registers& r) { bios_video_.service(r); });
    set_service(0x16, [this](Registers& r) { keyboard_.service(r); });
    set_service(0x05, [this](Registers& r) { print_screen_.service(r); });
    set_service(0x11, [this](Registers& r) { equipment_.equipment_list(r); });
    set_service(0x12, [this](Registers& r) { equipment_.memory_size(r); });
    set_service(0x15, [this](Registers& r) { system_.service(r); });
    set_service(0x14, [this](Registers& r) { serial_.service(r); });
    set_service(0x1A, [this](Registers& r) { clock_.service(r); });
    // The BIOS's Ctrl-Break vector; DOS and BASIC hang their handlers here.
    set_service(0x1B, [this](Registers&) { break_pending_ = true; });
    // A driver loaded at start-up answers 33h; without one the vector does nothing.
    if (mouse_.installed()) set_service(0x33, [this](Registers& r) { mouse_.service(r); });
    // An expanded memory manager is a driver loaded at start-up, when there is one.
    if (config_.expanded_memory) {
        expanded_memory_ = std::make_unique<ExpandedMemoryManager>(*config_.expanded_memory);
        set_service(0x67, [this](Registers& r) { expanded_memory_->service(r); });
    }
    // DOS services (21h) are installed here.
    dos_ = std::make_unique<dos::Dos>(*this, dos::DosSettings{config_.drives, config_.dos_version_major,
                                                              config_.dos_version_minor, config_.dos_files});
    // DOS keeps the machine's date and time (its date, new files' stamps).
    start_days_ = config_.date ? *config_.date : host_date();
    dos_->kernel().set_clock([this] {
        std::tm tm = local_time();
        return std::mktime(&tm);
    });
    set_service(0x21, [this](Registers& r) { dos_->service(r); });
    // What does not fit in the block is left out, as DOS leaves out what
    // exceeds its environment size.
    std::vector<std::string> environment;
    std::size_t room = dos::environment_bytes - 4;
    for (const auto& setting : config_.environment) {
        if (setting.size() + 1 > room) break;
        room -= setting.size() + 1;
        environment.push_back(setting);
    }
    dos::write_environment(memory_, environment, "");
}

Machine::~Machine() = default;

static_assert(linear(bda::segment, bda::timer_ticks) == 0x400 + 0x6C &&
              linear(bda::segment, bda::timer_overflow) == 0x400 + 0x70);

void Machine::update_clock_field(std::uint32_t at) {
    if (at < clock_fields_end) {
        clock_.observe_ticks();
    } else {
        clock_.update_bios_data_area();
    }
}

std::tm Machine::local_time() {
    // DOS's reading of the count: 1193180 / 65536 ticks a second, in hundredths.
    const std::uint64_t hundredths =
        std::min<std::uint64_t>(std::uint64_t{clock_.ticks()} * 6'553'600 / 1'193'180, 8'639'999);
    const std::int64_t days = start_days_ + clock_.days_passed();
    const auto date = calendar::civil_from_days(days);
    std::tm tm{};
    tm.tm_year = date.year - 1900;
    tm.tm_mon = date.month - 1;
    tm.tm_mday = date.day;
    tm.tm_wday = calendar::weekday(days);
    const auto seconds = static_cast<int>(hundredths / 100);
    tm.tm_hour = seconds / 3600;
    tm.tm_min = seconds / 60 % 60;
    tm.tm_sec = seconds % 60;
    tm.tm_isdst = -1;
    return tm;
}

void Machine::ctrl_break() {
    memory_.write8(bda::segment, bda::break_flag,
                   static_cast<std::uint8_t>(memory_.read8(bda::segment, bda::break_flag) | 0x80));
    Registers r;
    interrupt(0x1B, r);
}

void Machine::request_stop() noexcept {
    ++stopping_;
    stop_requested_.store(true);
    if (std::atomic<bool>* flag = stop_listener_.load()) flag->store(true);
    --stopping_;
}

void Machine::clear_stop_listener(std::atomic<bool>* flag) noexcept {
    std::atomic<bool>* expected = flag;
    stop_listener_.compare_exchange_strong(expected, nullptr);
    while (stopping_.load() != 0) {
    }
}

void Machine::check_break() {
    if (stop_requested()) throw RunStopped();
    if (break_pending_.exchange(false)) throw BreakRequested();
}

void Machine::disable_interrupts() {
    interrupts_enabled_ = false;
    ++flag_counts_.disables;
}

void Machine::enable_interrupts() {
    interrupts_enabled_ = true;
    ++flag_counts_.enables;
}

Machine::Service Machine::set_service(std::uint8_t vector, Service service) {
    Service previous = std::move(services_[vector]);
    services_[vector] = std::move(service);
    return previous;
}

void Machine::interrupt(std::uint8_t vector, Registers& regs) {
    // The INT, the service's own work and the IRET, on the machine clock.
    clock_.work_cycles() += timing::cost::interrupt;
    ports_.watchdog().activity();
    if (services_[vector]) services_[vector](regs);
}

Display Machine::display() const {
    const auto equipment = memory_.read16(bda::segment, bda::equipment_word);
    return (equipment & bda::equipment_video_mask) == bda::equipment_video_mono ? Display::monochrome
                                                                                : Display::colour;
}

void Machine::set_video_timing(VideoTiming timing) {
    config_.video_timing = timing;
    mono_status_.set_timing(timing);
    colour_status_.set_timing(timing);
}

void Machine::initialise_bios_data_area() {
    auto& m = memory_;
    serial_.fill_bios_table();
    m.write16(bda::segment, bda::lpt_ports + 0, 0x378);
    m.write16(bda::segment, bda::memory_size_kb, config_.conventional_kb);
    // An empty type-ahead buffer: head and tail both at its start.
    m.write16(bda::segment, bda::keyboard_head, bda::keyboard_buffer);
    m.write16(bda::segment, bda::keyboard_tail, bda::keyboard_buffer);
    m.write16(bda::segment, bda::keyboard_buffer_start_ptr, bda::keyboard_buffer);
    m.write16(bda::segment, bda::keyboard_buffer_end_ptr, bda::keyboard_buffer_end);
    configure_display(config_.display, config_.columns);
}

void Machine::configure_display(Display display, std::uint16_t columns) {
    auto& m = memory_;
    const bool mono = display == Display::monochrome;
    if (mono) columns = 80;
    config_.display = display;
    config_.columns = columns;

    // One diskette drive, the serial ports fitted, one printer, plus the video bits.
    std::uint16_t equipment = static_cast<std::uint16_t>(0x4000 | (serial_.count() << 9) | 0x0001);
    std::uint8_t mode = 7;
    if (mono) {
        equipment |= bda::equipment_video_mono;
    } else if (columns <= 40) {
        equipment |= bda::equipment_video_colour40;
        mode = 1;
    } else {
        equipment |= bda::equipment_video_colour80;
        mode = 3;
    }
    m.write16(bda::segment, bda::equipment_word, equipment);
    m.write8(bda::segment, bda::video_mode, mode);
    m.write16(bda::segment, bda::columns, columns);
    // A text page rounded up to whole kilobytes, as the BIOS sizes it.
    const auto page_bytes = static_cast<std::uint16_t>(((columns * config_.rows * 2u) + 0x7FFu) & ~0x7FFu);
    m.write16(bda::segment, bda::page_size, page_bytes);
    m.write16(bda::segment, bda::page_start, 0);
    for (std::uint16_t p = 0; p < 8; ++p)
        m.write16(bda::segment, static_cast<std::uint16_t>(bda::cursor_positions + 2 * p), 0);
    m.write16(bda::segment, bda::cursor_shape, mono ? 0x0B0C : 0x0607);
    m.write8(bda::segment, bda::active_page, 0);
    m.write16(bda::segment, bda::crtc_base, mono ? mono_crtc_base : colour_crtc_base);
    m.write8(bda::segment, bda::mode_control, 0x29);           // text mode, video on, blink on (both cards)
    m.write8(bda::segment, bda::palette, mono ? 0x00 : 0x30);  // the colour select register's value: border 0
    m.write8(bda::segment, bda::rows_minus_one, static_cast<std::uint8_t>(config_.rows - 1));
    if (!mono) {
        const VideoMode& text = *find_video_mode(config_.adapter, mode);
        video_card_.load_mode(text, false);
        if (config_.adapter != Adapter::cga) m.write16(bda::segment, bda::char_height, text.char_height);
    }
    // The display shows from the start of its buffer.
    const auto base = mono ? mono_crtc_base : colour_crtc_base;
    for (const std::uint8_t reg : {crtc_start_high, crtc_start_low}) {
        ports_.out(base, reg);
        ports_.out(static_cast<std::uint16_t>(base + 1), 0);
    }
}

}  // namespace qbcall::machine
