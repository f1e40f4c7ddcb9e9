// SOUND and PLAY on the modelled speaker: timer channel 2 programmed
// through ports 42h/43h and gated by port 61h, as BASIC's runtime does it,
// with each tone's length waited out on the machine clock (virtual in a
// batch run, so the music takes no wall time but the WAV of --speaker and
// TIMER see it).
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "host/basic/commands.hpp"
#include "host/basic/nodes.hpp"
#include "machine/machine.hpp"
#include "machine/speaker.hpp"

namespace qbcall::host::basic {

namespace {

constexpr double timer_hz = 1193182.0;
constexpr std::uint8_t speaker_on = machine::speaker_bits::gate | machine::speaker_bits::data;

machine::MachineTime seconds(double s) {
    return machine::MachineTime(static_cast<std::int64_t>(std::llround(s * 315'000'000.0 / 22.0)));
}

// Lets d pass on the machine clock: moved on in virtual time, waited out on
// the host's (Ctrl-Break ends the wait and the program).
void wait(Runtime& rt, machine::MachineTime d) {
    auto& clock = rt.machine->clock();
    if (clock.mode() == machine::ClockMode::virtual_time) {
        clock.advance(d);
        return;
    }
    const auto end = clock.now() + d;
    while (clock.now() < end) {
        rt.machine->check_break();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void speaker(Runtime& rt, bool on) {
    auto& m = *rt.machine;
    const std::uint8_t control = m.in(machine::system_control_port);
    m.out(machine::system_control_port, static_cast<std::uint8_t>(on ? control | speaker_on : control & ~speaker_on));
}

// A tone of the frequency for `sounding`, then silence for `rest`.
void tone(Runtime& rt, double frequency, machine::MachineTime sounding, machine::MachineTime rest) {
    auto& m = *rt.machine;
    if (sounding.count() > 0) {
        const auto divisor = static_cast<std::uint32_t>(std::clamp(std::lround(timer_hz / frequency), 1L, 65535L));
        m.out(machine::timer_control_port, 0xB6);  // channel 2, low then high byte, square wave
        m.out(machine::timer_channel2_port, static_cast<std::uint8_t>(divisor));
        m.out(machine::timer_channel2_port, static_cast<std::uint8_t>(divisor >> 8));
        speaker(rt, true);
        wait(rt, sounding);
        speaker(rt, false);
    }
    if (rest.count() > 0) wait(rt, rest);
}

// ---- the music macro language

class PlayReader {
public:
    PlayReader(Runtime& rt, Music& music, std::string_view text) : rt_(rt), music_(music), text_(text) {}

    void run() {
        while (skip_blanks(), at_ < text_.size()) command(upper(text_[at_++]));
    }

private:
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ';')) ++at_;
    }
    bool digit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }
    // A number after a command, or -1 when none is written.
    int number() {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == '=') fail(5);  // =variable needs VARPTR$, not built
        if (!digit()) return -1;
        long n = 0;
        while (digit()) n = std::min(n * 10 + (text_[at_++] - '0'), 100000L);
        return static_cast<int>(n);
    }
    int number_in(int lo, int hi) {
        const int n = number();
        if (n < lo || n > hi) fail(5);
        return n;
    }
    // Each dot lengthens by half again what it lengthened before.
    double dots() {
        double factor = 1.0, add = 0.5;
        while (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            factor += add;
            add /= 2;
        }
        return factor;
    }
    double whole_note_seconds() const { return 4.0 * 60.0 / music_.tempo; }

    // Note number 1..84 (O0 C is 1; O3 begins at middle C, O3 A is 440 Hz); 0 a pause.
    void note(int n, int length) {
        const double d = whole_note_seconds() / length * dots();
        if (n == 0) {
            tone(rt_, 0, {}, seconds(d));
            return;
        }
        const double f = 440.0 * std::pow(2.0, (n - 46) / 12.0);
        tone(rt_, f, seconds(d * music_.articulation), seconds(d * (1 - music_.articulation)));
    }

    void command(char c) {
        static constexpr std::array<int, 7> semitone = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
        if (c >= 'A' && c <= 'G') {
            int n = music_.octave * 12 + semitone[static_cast<std::size_t>(c - 'A')] + 1;
            if (at_ < text_.size() && (text_[at_] == '#' || text_[at_] == '+')) ++n, ++at_;
            else if (at_ < text_.size() && text_[at_] == '-') --n, ++at_;
            const int l = number();
            if (l != -1 && (l < 1 || l > 64)) fail(5);
            note(std::clamp(n, 1, 84), l == -1 ? music_.length : l);
            return;
        }
        switch (c) {
        case 'O':
            music_.octave = number_in(0, 6);
            return;
        case '>':
            music_.octave = std::min(music_.octave + 1, 6);
            return;
        case '<':
            music_.octave = std::max(music_.octave - 1, 0);
            return;
        case 'L':
            music_.length = number_in(1, 64);
            return;
        case 'T':
            music_.tempo = number_in(32, 255);
            return;
        case 'P':
            note(0, number_in(1, 64));
            return;
        case 'N': {
            const int n = number_in(0, 84);
            note(n, music_.length);
            return;
        }
        case 'M': {
            if (at_ >= text_.size()) fail(5);
            const char m = upper(text_[at_++]);
            if (m == 'N') music_.articulation = 7.0 / 8.0;
            else if (m == 'L') music_.articulation = 1.0;
            else if (m == 'S') music_.articulation = 3.0 / 4.0;
            else if (m != 'F' && m != 'B') fail(5);  // MB plays in the foreground here too
            return;
        }
        default:
            fail(5);
        }
    }

    Runtime& rt_;
    Music& music_;
    std::string_view text_;
    std::size_t at_ = 0;
};

const auto sound_commands = std::to_array<CommandRule>({
    // SOUND frequency, duration: duration in clock ticks (18.2 a second);
    // 0 ends the sound playing.
    {.word = "SOUND",
     .args = "dd",
     .run =
         [](Runtime& rt, const std::vector<NodePtr>& a) {
             const double f = a[0]->real(rt);
             const double ticks = a[1]->real(rt);
             if (f < 37 || f > 32767 || ticks < 0 || ticks > 65535) fail(5);
             const auto d = machine::MachineTime(static_cast<std::int64_t>(std::llround(ticks * machine::timing::tick.count())));
             if (ticks == 0) speaker(rt, false);
             else tone(rt, f, d, {});
         }},
    {.word = "PLAY",
     .args = "s",
     .run = [](Runtime& rt, const std::vector<NodePtr>& a) {
         const std::string text = a[0]->str(rt);
         PlayReader(rt, rt.music, text).run();
     }},
});

}  // namespace

const CommandRule* find_sound_command(std::string_view word) {
    for (const auto& c : sound_commands)
        if (c.word == word) return &c;
    return nullptr;
}

}  // namespace qbcall::host::basic
