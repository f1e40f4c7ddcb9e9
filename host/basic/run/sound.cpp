// SOUND, BEEP and PLAY on the modelled speaker: timer channel 2 programmed
// through ports 42h/43h and gated by port 61h, as BASIC's runtime does it,
// with each tone's length on the machine clock (virtual in a batch run, so
// the music takes no wall time but the WAV of --speaker and TIMER see it).
//
// PLAY puts its notes in a queue that plays on the machine clock: in the
// foreground (MF, the default) PLAY waits until they have played; in the
// background (MB) it returns at once and the notes go on while the program
// runs, up to 32 waiting (a PLAY with more waits for room). On the virtual
// clock each change of tone is a clock alarm, so it happens at its exact
// machine time however the program makes time pass (SLEEP, TIMER, a wait of
// a library routine); on the host's clock the statement loop moves the
// music on between statements. The run ends when the queue has played.
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "host/basic/run/run.hpp"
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

// The tones' edges fall at their own machine times: the runtime's sound
// driver reaches the timer and port 61h straight on the bus, without the
// bus's time (timing::cost::port_access) moving the edges.
void speaker(Runtime& rt, bool on) {
    auto& m = rt.machine->ports();
    const std::uint8_t control = m.in(machine::system_control_port);
    m.out(machine::system_control_port,
          static_cast<std::uint8_t>(on ? control | speaker_on : control & ~speaker_on));
}

std::uint32_t divisor_of(double frequency) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(timer_hz / frequency), 1L, 65535L));
}

void start_tone(Runtime& rt, std::uint32_t divisor) {
    auto& m = rt.machine->ports();
    m.out(machine::timer_control_port, 0xB6);  // channel 2, low then high byte, square wave
    m.out(machine::timer_channel2_port, static_cast<std::uint8_t>(divisor));
    m.out(machine::timer_channel2_port, static_cast<std::uint8_t>(divisor >> 8));
    speaker(rt, true);
}

// A tone of the frequency for `sounding`, then silence for `rest`, after
// the background music still queued (it owns the speaker until it ends).
void tone(Runtime& rt, double frequency, machine::MachineTime sounding, machine::MachineTime rest) {
    play_until(rt, 0);
    if (sounding.count() > 0) {
        start_tone(rt, divisor_of(frequency));
        wait(rt, sounding);
        speaker(rt, false);
    }
    if (rest.count() > 0) wait(rt, rest);
}

// SOUND with no duration: the tone sounding stops and the notes queued
// behind it are dropped.
void stop_sound(Runtime& rt) {
    rt.music.queue.clear();
    rt.music.playing.reset();
    speaker(rt, false);
    play_due(rt);  // with nothing playing it takes back the clock alarm
}

// A note into the queue: in the foreground it has played when this returns;
// in the background PLAY goes on unless the queue is full.
void enqueue(Runtime& rt, QueuedNote note) {
    Music& music = rt.music;
    if (music.background && music.queue.size() >= Music::queue_capacity)
        play_until(rt, Music::queue_capacity);
    music.queue.push_back(note);
    play_due(rt);
    if (!music.background) play_until(rt, 0);
    rearm_events(rt);
}

// ---- VARPTR$ and the variables PLAY reaches through it

struct VariablePointer {
    std::uint8_t type = 0;
    std::uint16_t offset = 0;
};

constexpr std::uint8_t varptr_integer = 2;
constexpr std::uint8_t varptr_string = 3;
constexpr std::uint8_t varptr_single = 4;
constexpr std::uint8_t varptr_double = 8;
constexpr std::uint8_t varptr_long = 20;

// A number's value at a VARPTR$'s offset; the offset came from the program's
// string and may be anything, so it is read through the data segment's view,
// which wraps at its end.
double variable_value(Runtime& rt, VariablePointer p) {
    switch (p.type) {
    case varptr_integer:
        return rt.get16(p.offset);
    case varptr_long:
        return rt.get32(p.offset);
    case varptr_single:
        return rt.getf(p.offset);
    case varptr_double:
        return rt.getd(p.offset);
    default:
        fail(Error::illegal_function_call);
    }
}

// The text of the string whose descriptor is at the offset, read a byte at a
// time through the machine's memory (wrapping in the segment as real mode does).
std::string variable_text(Runtime& rt, std::uint16_t descriptor) {
    const auto length = static_cast<std::uint16_t>(rt.get16(descriptor));
    const auto text = static_cast<std::uint16_t>(rt.get16(static_cast<std::uint16_t>(descriptor + 2)));
    std::string out(length, '\0');
    const auto& mem = rt.machine->memory();
    for (std::uint16_t i = 0; i < length; ++i)
        out[i] = static_cast<char>(mem.read8(rt.segment, static_cast<std::uint16_t>(text + i)));
    return out;
}

// ---- the music macro language

class PlayReader {
public:
    PlayReader(Runtime& rt, Music& music, std::string_view text, int depth = 0)
        : rt_(rt), music_(music), text_(text), depth_(depth) {}

    void run() {
        while (skip_blanks(), at_ < text_.size()) command(upper(text_[at_++]));
    }

private:
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ';')) ++at_;
    }
    bool digit() const { return at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; }
    // A number after a command, or -1 when none is written; "=" and a
    // variable's VARPTR$ take the variable's value.
    int number() {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == '=') {
            ++at_;
            const double v = variable_value(rt_, pointer());
            return static_cast<int>(std::clamp(std::nearbyint(v), -1.0, 100000.0));
        }
        if (!digit()) return -1;
        long n = 0;
        while (digit()) n = std::min(n * 10 + (text_[at_++] - '0'), 100000L);
        return static_cast<int>(n);
    }
    int number_in(int lo, int hi) {
        const int n = number();
        if (n < lo || n > hi) fail(Error::illegal_function_call);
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

    // The three bytes of a VARPTR$ after "=" or "X".
    VariablePointer pointer() {
        if (text_.size() - at_ < 3) fail(Error::illegal_function_call);
        const VariablePointer p{static_cast<std::uint8_t>(text_[at_]),
                                static_cast<std::uint16_t>(static_cast<std::uint8_t>(text_[at_ + 1]) |
                                                           (static_cast<std::uint8_t>(text_[at_ + 2]) << 8))};
        at_ += 3;
        return p;
    }

    // Note number 1..84 (O0 C is 1; O3 begins at middle C, O3 A is 440 Hz); 0 a pause.
    void note(int n, int length) {
        const double d = whole_note_seconds() / length * dots();
        if (n == 0) {
            enqueue(rt_, {0, {}, seconds(d)});
            return;
        }
        const double f = 440.0 * std::pow(2.0, (n - 46) / 12.0);
        enqueue(rt_,
                {divisor_of(f), seconds(d * music_.articulation), seconds(d * (1 - music_.articulation))});
    }

    void command(char c) {
        static constexpr std::array<int, 7> semitone = {9, 11, 0, 2, 4, 5, 7};  // A..G from C
        if (c >= 'A' && c <= 'G') {
            int n = music_.octave * 12 + semitone[static_cast<std::size_t>(c - 'A')] + 1;
            if (at_ < text_.size() && (text_[at_] == '#' || text_[at_] == '+'))
                ++n, ++at_;
            else if (at_ < text_.size() && text_[at_] == '-')
                --n, ++at_;
            const int l = number();
            if (l != -1 && (l < 1 || l > 64)) fail(Error::illegal_function_call);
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
            if (at_ >= text_.size()) fail(Error::illegal_function_call);
            const char m = upper(text_[at_++]);
            if (m == 'N')
                music_.articulation = 7.0 / 8.0;
            else if (m == 'L')
                music_.articulation = 1.0;
            else if (m == 'S')
                music_.articulation = 3.0 / 4.0;
            else if (m == 'F')
                music_.background = false;
            else if (m == 'B')
                music_.background = true;
            else
                fail(Error::illegal_function_call);
            return;
        }
        case 'X': {
            // A substring: the string variable's text is played in place.
            const VariablePointer p = pointer();
            if (p.type != varptr_string || depth_ >= max_depth) fail(Error::illegal_function_call);
            const std::string inner = variable_text(rt_, p.offset);
            PlayReader(rt_, music_, inner, depth_ + 1).run();
            return;
        }
        default:
            fail(Error::illegal_function_call);
        }
    }

    Runtime& rt_;
    Music& music_;
    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
    static constexpr int max_depth = 16;  // X within X: a string that plays itself ends here
};

}  // namespace

std::uint8_t varptr_type(Type t) {
    switch (t) {
    case Type::integer:
        return varptr_integer;
    case Type::long_:
        return varptr_long;
    case Type::single:
        return varptr_single;
    case Type::double_:
        return varptr_double;
    case Type::string:
        return varptr_string;
    default:
        fail(Error::type_mismatch);
    }
}

// SOUND frequency, duration: duration in clock ticks (18.2 a second);
// 0 ends the sound playing. Under PLAY's MB the tone joins the
// background queue behind PLAY's notes, as QuickBASIC's SOUND does.
void sound(Runtime& rt, double f, double ticks) {
    if (f < 37 || f > 32767 || ticks < 0 || ticks > 65535) fail(Error::illegal_function_call);
    const auto d =
        machine::MachineTime(static_cast<std::int64_t>(std::llround(ticks * machine::timing::tick.count())));
    if (ticks == 0)
        stop_sound(rt);
    else if (rt.music.background)
        enqueue(rt, {divisor_of(f), d, {}});
    else
        tone(rt, f, d, {});
}

void play_music(Runtime& rt, std::string_view commands) {
    PlayReader(rt, rt.music, commands).run();
}

// BEEP sounds the speaker as the ROM's beep does: about 800 Hz for a
// quarter of a second.
void beep(Runtime& rt) {
    tone(rt, 800, seconds(0.25), {});
}

// The music moves on as machine time passes, with the work of a loop that
// waits for it as with anything else.
std::size_t notes_waiting(Runtime& rt) {
    rt.machine->clock().now();  // lets the tone changes due by now happen
    play_due(rt);
    return rt.music.queue.size();
}

// A run that ends before its music (an error, Ctrl-Break) leaves the
// speaker silent and the clock without the queue's alarm.
Music::~Music() {
    if (machine == nullptr) return;
    machine->clock().clear_alarm();
    if (playing && playing->sounding) {
        auto& bus = machine->ports();
        const std::uint8_t control = bus.in(machine::system_control_port);
        bus.out(machine::system_control_port, static_cast<std::uint8_t>(control & ~speaker_on));
    }
}

void play_due(Runtime& rt) {
    Music& music = rt.music;
    auto& clock = rt.machine->clock();
    const auto now = clock.now();
    for (;;) {
        if (music.playing) {
            if (music.playing->sounding && now >= music.playing->sound_end) {
                speaker(rt, false);
                music.playing->sounding = false;
            }
            if (now < music.playing->end) break;
            music.playing.reset();
        }
        if (music.queue.empty()) break;
        const QueuedNote note = music.queue.front();
        music.queue.pop_front();
        const bool sounding = note.divisor != 0 && note.sounding.count() > 0;
        if (sounding) start_tone(rt, note.divisor);
        music.playing = Music::Playing{now + note.sounding, now + note.sounding + note.rest, sounding};
        note_play_event(rt, music.queue.size());
    }
    if (!music.playing) {
        if (music.machine != nullptr && clock.mode() == machine::ClockMode::virtual_time) clock.clear_alarm();
        music.machine = nullptr;
        return;
    }
    music.machine = rt.machine;
    if (clock.mode() != machine::ClockMode::virtual_time) return;
    clock.set_alarm(music.playing->sounding ? music.playing->sound_end : music.playing->end,
                    [&rt] { play_due(rt); });
}

void play_until(Runtime& rt, std::size_t left) {
    Music& music = rt.music;
    play_due(rt);
    while (music.notes_left() > left) {
        const auto now = rt.machine->clock().now();
        const auto next = music.playing->sounding ? music.playing->sound_end : music.playing->end;
        if (next > now) wait(rt, next - now);
        play_due(rt);
    }
}

}  // namespace qbcall::host::basic
