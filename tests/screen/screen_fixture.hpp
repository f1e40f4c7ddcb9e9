// A machine with the library loaded and a BASIC caller, plus the few helpers
// the screen and window tests share: a recognisable fill of the video
// segment, whole-segment snapshots and the retrace and interrupt counters.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/caller.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"

namespace qbcall::testing {

using Bytes = std::vector<std::uint8_t>;

inline std::string display_name(machine::Display d) {
    return d == machine::Display::colour ? "colour" : "monochrome";
}

struct ScreenRig {
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};

    explicit ScreenRig(machine::Display display = machine::Display::colour, std::uint16_t columns = 80)
        : m(machine::MachineConfig{.display = display, .columns = columns}) {}

    bool mono() const { return m.config().display == machine::Display::monochrome; }
    std::uint16_t segment() const { return mono() ? machine::mono_segment : machine::colour_segment; }
    machine::Memory& mem() { return m.memory(); }

    // Every byte of the display's 64 KiB segment gets a value that depends on
    // its offset, so a byte copied from the wrong place shows.
    void fill_video(std::uint8_t salt = 0) {
        for (std::uint32_t i = 0; i < 0x10000; ++i)
            mem().write8(segment(), static_cast<std::uint16_t>(i),
                         static_cast<std::uint8_t>((i * 7) ^ (i >> 8) ^ salt));
    }
    Bytes video() const { return snapshot(segment(), 0, 0x10000); }
    Bytes snapshot(std::uint16_t seg, std::uint16_t offset, std::size_t n) const {
        Bytes out(n);
        m.memory().read_block(seg, offset, out);
        return out;
    }

    std::uint16_t word_at(std::uint16_t offset) const { return m.memory().read16(segment(), offset); }

    std::uint64_t retraces() { return m.crt_status(m.config().display).retraces_seen(); }
    machine::InterruptFlagCounts flags() const { return m.interrupt_flag_counts(); }
};

// The change of the retrace and interrupt-flag counters over one call.
struct Timing {
    std::uint64_t retraces;
    std::uint64_t disables;
    std::uint64_t enables;
    bool operator==(const Timing&) const = default;
};

inline Timing timed(ScreenRig& rig, const std::function<void()>& body) {
    const auto r0 = rig.retraces();
    const auto f0 = rig.flags();
    body();
    const auto f1 = rig.flags();
    return {rig.retraces() - r0, f1.disables - f0.disables, f1.enables - f0.enables};
}

inline std::ostream& operator<<(std::ostream& os, const Timing& t) {
    return os << "{retraces " << t.retraces << ", disables " << t.disables << ", enables " << t.enables
              << "}";
}

// A status port that stands in for the display's own: bit 0 flips at every
// read, as in virtual time, and at the start of the retrace interval before
// access number k (counting from 0) it lets the test look at the machine.
// Installed by pointing the BIOS data area's controller port at it.
class WatchingStatusPort final : public machine::PortHandler {
public:
    using Watch = std::function<void(std::uint64_t accesses_done)>;
    static constexpr std::uint16_t base = 0x300;

    WatchingStatusPort(machine::Machine& m, Watch watch)
        : watch_(std::move(watch)), registration_(m.ports().attach(base + 6, base + 6, *this)) {
        m.memory().write16(machine::bda::segment, machine::bda::crtc_base, base);
    }

    std::uint8_t read(std::uint16_t) override {
        bit_ = !bit_;
        if (bit_) watch_(starts_++);
        return bit_ ? 1 : 0;
    }
    void write(std::uint16_t, std::uint8_t) override {}
    std::uint64_t starts() const { return starts_; }

private:
    Watch watch_;
    bool bit_ = true;
    std::uint64_t starts_ = 0;
    machine::PortRegistration registration_;
};

}  // namespace qbcall::testing

namespace qbcall::testing {

// The whole 1 MiB except the display's video segment and the caller's data
// segment (where the call itself leaves its frame and temporaries): a
// routine given any argument values must not change a byte of it.
inline Bytes outside_video_and_data(ScreenRig& rig) {
    const auto all = rig.mem().linear_bytes();
    const std::uint32_t video = machine::linear(rig.segment(), 0);
    const std::uint32_t data = machine::linear(rig.caller.segment(), 0);
    Bytes out;
    out.reserve(all.size());
    for (std::uint32_t i = 0; i < all.size(); ++i)
        if ((i < video || i >= video + 0x10000) && (i < data || i >= data + 0x10000)) out.push_back(all[i]);
    return out;
}

}  // namespace qbcall::testing
