// The watchdog of the port bus and of PEEK: it ends a poll loop that can
// never finish.
//
// A program or routine that waits for a device polls its status port (or a
// byte a device keeps in memory) until the bits it waits for come. When
// nothing answers the port (an open bus reads FFh for ever), the device's
// state cannot change, or the bits that change are not the bits awaited
// (a WAIT &H3DA, 16 on a colour card, whose retrace bits are 0 and 3), the
// real machine hangs. In a batch run nobody is there to press reset, so the
// watchdog follows the run of reads in a row of one source (a port, or a
// byte of memory read by PEEK) and ends it when the awaited bits have not
// changed for `limit` reads or `time_limit` of machine time:
//   - the awaited bits are WAIT's mask (await()); for other reads all eight;
//   - with all eight, a value the run has not given before is a change, a
//     value it gave before is not: a retrace loop that sees the same four
//     values come round while it waits for another counts as unchanged.
// At the limit the read throws PortStalled, which a host reports like an
// exhausted key script.
//
// The run starts afresh at anything that can change the answer or shows
// the program doing more than poll: a read of another source, a port
// write, an interrupt service (activity()), a WAIT, a look at the tick
// count (the loop has its own way out by time) or, between two reads, more
// work on the machine clock than a poll loop's pass takes (poll_work: the
// program did something with what it read, as a loop synchronised to the
// retrace does between its waits).
//
// A legitimate wait sees its bits change long before the limit: the retrace
// bits flip every read in virtual video timing and 15 734 times a second in
// real time, so 10 million reads, or 30 seconds of machine time, without
// the awaited change only happen when the loop would never end. Interactive
// runs set the limit to 0 and wait as the machine would.
//
// What it does not see: a loop that alternates between two sources, or
// that tests a value it keeps in a variable (x = INP(p): LOOP UNTIL x AND
// 16 waits on all eight bits as far as the watchdog knows, and with the
// retrace bits changing it goes on; so does a loop whose unawaited bits
// count through new values for ever).
#pragma once

#include <array>
#include <cstdint>

#include "machine/clock.hpp"
#include "machine/endless_wait.hpp"

namespace qbcall::machine {

class PortStalled : public EndlessWait {
public:
    PortStalled(std::uint32_t source, std::uint8_t value, std::uint8_t awaited, std::uint64_t reads,
                unsigned values_seen);
    // The port, or for a byte of memory its linear address plus memory_source.
    std::uint16_t port() const { return static_cast<std::uint16_t>(source_); }
    std::uint32_t source() const { return source_; }
    std::uint8_t value() const { return value_; }

    static constexpr std::uint32_t memory_source = 0x1000000;

private:
    std::uint32_t source_;
    std::uint8_t value_;
};

class PortWatchdog {
public:
    static constexpr std::uint64_t default_limit = 10'000'000;
    static constexpr MachineTime default_time_limit =
        std::chrono::duration_cast<MachineTime>(std::chrono::seconds(30));
    // Work between two reads of one poll loop, at most: some 16 statements.
    static constexpr std::uint64_t poll_work = 16 * timing::cost::statement;

    // Reads in a row without the awaited change that end the run; 0 lets
    // them go on for ever (and switches off the time limit too).
    void set_limit(std::uint64_t reads) { limit_ = reads; }
    std::uint64_t limit() const { return limit_; }
    // Machine time without the awaited change that ends the run (zero: none).
    void set_time_limit(MachineTime t) { time_limit_ = t; }
    // The clock the time limit, the work between reads and the looks at
    // the tick count are read from (none: the limit of reads alone).
    void attach(MachineClock& clock) { clock_ = &clock; }

    // A read of port gave value; throws PortStalled at the limit.
    void read(std::uint16_t port, std::uint8_t value) { observe(port, value); }
    // A program's read (PEEK) of the byte at linear address `at`.
    void read_memory(std::uint32_t at, std::uint8_t value) {
        observe(PortStalled::memory_source | at, value);
    }
    // A WAIT starts: the reads of port that follow wait for the bits of mask.
    void await(std::uint16_t port, std::uint8_t mask) {
        restart();
        awaited_source_ = port;
        awaited_mask_ = mask;
    }
    // A write drives a device, so what it reads next may be an answer.
    void wrote() { restart(); }
    // The program did something else (an interrupt service).
    void activity() { restart(); }

    // Reads in the current run without the awaited change.
    std::uint64_t unchanged_reads() const { return unchanged_; }

private:
    void observe(std::uint32_t source, std::uint8_t value) {
        const std::uint8_t bits = source == awaited_source_ ? awaited_mask_ : std::uint8_t{0xFF};
        const std::uint8_t v = value & bits;
        if (source != source_ || (clock_ != nullptr && moved_on())) {
            start(source, v);
            return;
        }
        if (v == last_ || (distinct_ > 1 && seen(v))) {
            ++unchanged_;
            if (limit_ != 0 && (unchanged_ >= limit_ || ((unchanged_ & 1023) == 0 && out_of_time())))
                stalled(value, bits);
            return;
        }
        note(v);
        unchanged_ = 1;
        if (clock_ != nullptr) since_ = clock_->current();
    }
    bool seen(std::uint8_t v) const { return (values_[v >> 6] >> (v & 63)) & 1; }
    // A value the run has not given before. The set of values is kept only
    // once there are two: most runs (a PEEK of one byte, a dead port) have one.
    void note(std::uint8_t v) {
        if (distinct_ == 1) {
            values_ = {};
            values_[last_ >> 6] |= std::uint64_t{1} << (last_ & 63);
        }
        values_[v >> 6] |= std::uint64_t{1} << (v & 63);
        ++distinct_;
        last_ = v;
    }
    // Whether the program did more than poll since the last read.
    bool moved_on() {
        const std::uint64_t work = clock_->work_cycles();
        const std::uint64_t looks = clock_->looks();
        // The work the reads themselves cost is the loop's own.
        const bool more = work - work_at_ > poll_work + timing::cost::port_access || looks != looks_at_;
        work_at_ = work;
        looks_at_ = looks;
        return more;
    }
    bool out_of_time() const;
    void start(std::uint32_t source, std::uint8_t v) {
        if (source != awaited_source_) awaited_source_ = no_source;
        source_ = source;
        distinct_ = 1;
        last_ = v;
        unchanged_ = 1;
        if (clock_ != nullptr) {
            since_ = clock_->current();
            work_at_ = clock_->work_cycles();
            looks_at_ = clock_->looks();
        }
    }
    [[noreturn]] void stalled(std::uint8_t value, std::uint8_t bits);
    void restart() {
        source_ = no_source;
        awaited_source_ = no_source;
        unchanged_ = 0;
    }

    static constexpr std::uint32_t no_source = 0xFFFFFFFF;
    std::uint64_t limit_ = default_limit;
    MachineTime time_limit_ = default_time_limit;
    MachineClock* clock_ = nullptr;
    std::uint32_t source_ = no_source;
    std::uint32_t awaited_source_ = no_source;
    std::uint8_t awaited_mask_ = 0xFF;
    std::uint8_t last_ = 0;
    unsigned distinct_ = 0;
    std::array<std::uint64_t, 4> values_{};
    std::uint64_t unchanged_ = 0;
    MachineTime since_{0};
    std::uint64_t work_at_ = 0;
    std::uint64_t looks_at_ = 0;
};

}  // namespace qbcall::machine
