// Fuzz target: every built routine called with a random frame.
//
// Each input is one call on a fresh machine: the routine (by its place in the
// registry), the display, the argument offsets and the words at them, the
// BIOS data area and the caller's data segment all come from the input. The
// call must return (a wait on a port nobody answers or a spoiled keyboard
// ring ends as EndlessWait, a key wait through the empty keyboard), leave the caller's stack,
// frame pointer and segments as they were, and touch no host memory outside
// the model (AddressSanitizer and UndefinedBehaviorSanitizer watch that).
//
// Input layout, every field optional (missing bytes read as 0):
//   byte 0      routine: index into the registry, modulo its size
//   byte 1      bit 0 monochrome display, bit 1 40 columns, bit 2 the next
//               256 bytes (after the arguments) replace the BIOS data area
//   bytes 2-5   seed of the generator that fills the data segment and the
//               video segment
//   per argument: its offset, then the two words stored there (an INTEGER's
//               value, or a descriptor's length and text offset), 6 bytes
//   [256 bytes of BIOS data area when bit 2 is set]
//   then an offset and the rest of the input, laid into the data segment
//   there (wrapping within the segment)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "host/caller.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/bios_keyboard.hpp"
#include "machine/endless_wait.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"
#include "routines/registry.hpp"
#include "tests/fuzz/fuzz_support.hpp"

using namespace qbcall;

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t word() {
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }
    std::uint32_t dword() {
        const std::uint16_t low = word();
        return low | static_cast<std::uint32_t>(word()) << 16;
    }
    std::span<const std::uint8_t> rest() {
        const auto r = std::span<const std::uint8_t>(data_ + at_, size_ - at_);
        at_ = size_;
        return r;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Fills a segment with noise: 64 KiB of a fixed random stream, starting at a
// place the seed picks (made once, so a fill costs one copy).
void fill(machine::Memory& mem, std::uint16_t segment, std::uint32_t seed) {
    static const std::vector<std::uint8_t> noise = [] {
        std::vector<std::uint8_t> bytes(0x20000);
        std::uint32_t x = 0x9E3779B9u;
        for (auto& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        return bytes;
    }();
    mem.write_block(segment, 0, std::span<const std::uint8_t>(noise).subspan(seed % 0x10000, 0x10000));
}

[[noreturn]] void finding(const frame::RoutineInfo& routine, const char* what) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(routine.name.size()), routine.name.data(), what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchDrive drive;
    const auto routines = routines::registry().all();
    Input in(data, size);
    const frame::RoutineInfo& routine = routines[in.byte() % routines.size()];
    if (!routine.built()) return -1;  // not worth keeping in the corpus
    const std::uint8_t flags = in.byte();
    const std::uint32_t seed = in.dword();

    machine::MachineConfig config;
    config.display = (flags & 1) != 0 ? machine::Display::monochrome : machine::Display::colour;
    config.columns = (flags & 3) == 2 ? 40 : 80;
    config.drives = {{'C', drive.empty().string(), ""}};
    fuzz::fix_clock(config);
    fuzz::reuse_storage(config);
    machine::Machine m(config);
    fuzz::fix_clock(m);
    // In virtual time a live status port never gives the same value twice
    // in a row, so a short limit still tells a dead port from a live one.
    m.ports().watchdog().set_limit(1000);
    // At most half a second of the display (a screen's worth of cells is
    // 2000 retraces, 8 frames) and 1024 interrupts (a 65535-second DELAY
    // polls the tick count a million times; a long print through a BIOS
    // data area that puts the cursor below the last row scrolls the whole
    // screen at every character).
    fuzz::WorkBudget budget(m, {.frames = 30, .interrupts = 1024});
    frame::Library library(m, routines::registry());
    host::Caller caller(library);
    auto& mem = m.memory();
    const std::uint16_t ds = caller.segment();
    fill(mem, ds, seed);
    fill(mem,
         config.display == machine::Display::monochrome ? machine::mono_segment : machine::colour_segment,
         ~seed);

    std::vector<host::Arg> args;
    for (unsigned k = 0; k < routine.arg_count; ++k) {
        const std::uint16_t offset = in.word();
        mem.write16(ds, offset, in.word());
        mem.write16(ds, static_cast<std::uint16_t>(offset + 2), in.word());
        args.push_back(host::Arg::at(offset));
    }
    if ((flags & 4) != 0)
        for (std::uint16_t i = 0; i < 0x100; ++i) mem.write8(machine::bda::segment, i, in.byte());
    std::uint16_t at = in.word();
    for (const std::uint8_t b : in.rest()) mem.write8(ds, at++, b);

    const machine::Registers before = caller.cpu();
    try {
        caller.call(routine, args);
    } catch (const machine::EndlessWait&) {
        // A poll of a port that never changes, or a spoiled keyboard ring:
        // ended as a batch run ends them; or the input's work is spent
        // (fuzz::WorkBudget).
    } catch (const machine::InputExhausted&) {
        // A wait for a key: nobody types here.
    } catch (const host::CallError& e) {
        finding(routine, e.what());
    }
    const machine::Registers& after = caller.cpu();
    if (after.sp != before.sp) finding(routine, "the stack pointer moved");
    if (after.bp != before.bp) finding(routine, "the frame pointer changed");
    if (after.ds != before.ds || after.ss != before.ss) finding(routine, "DS or SS changed");
    return 0;
}
