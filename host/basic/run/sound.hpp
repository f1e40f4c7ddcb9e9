// What PLAY keeps from one string to the next: octave, note length, tempo,
// articulation and foreground or background, as the music macro language
// sets them; and the queue of notes background music plays from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "host/basic/lang/types.hpp"
#include "machine/clock.hpp"

namespace qbcall::machine {
class Machine;
}

namespace qbcall::host::basic {

struct Runtime;

// A note or a pause as the queue holds it: the timer divisor of its tone
// (0 for a pause), how long it sounds and the silence after it.
struct QueuedNote {
    std::uint32_t divisor = 0;
    machine::MachineTime sounding{0};
    machine::MachineTime rest{0};
};

struct Music {
    int octave = 4;
    int length = 4;                   // L: a 1/length note
    int tempo = 120;                  // T: quarter notes a minute
    double articulation = 7.0 / 8.0;  // of each note's time that sounds: MN 7/8, ML 1, MS 3/4
    bool background = false;          // MB: PLAY returns while the notes play; MF: it waits

    // The notes not yet started, and the one playing: background music
    // holds up to 32 notes, as QuickBASIC's buffer does; PLAY waits for room.
    static constexpr std::size_t queue_capacity = 32;
    std::deque<QueuedNote> queue;
    struct Playing {
        machine::MachineTime sound_end{0};  // when the tone stops
        machine::MachineTime end{0};        // when the next note may start
        bool sounding = false;
    };
    std::optional<Playing> playing;

    Music() = default;
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;
    ~Music();  // takes back the clock alarm

    // Notes queued and playing, as PLAY(n) counts them.
    std::size_t notes_left() const { return queue.size() + (playing ? 1 : 0); }

    machine::Machine* machine = nullptr;  // set while a note plays (and its clock alarm may be out)
};

// Moves the music on to the machine's present time: ends the tone that is
// over, starts the next note, sets the clock alarm for the next change.
// Called by the alarm (virtual time) and between statements (host time).
void play_due(Runtime& rt);
// Waits until at most `left` notes are queued or playing (0: all played).
void play_until(Runtime& rt, std::size_t left);

// SOUND frequency, ticks; PLAY's music string; BEEP.
void sound(Runtime& rt, double frequency, double ticks);
void play_music(Runtime& rt, std::string_view commands);
void beep(Runtime& rt);
// PLAY(n): the notes waiting in the background queue.
std::size_t notes_waiting(Runtime& rt);
// The type codes VARPTR$ gives and PLAY's "X" and "=" read.
std::uint8_t varptr_type(Type t);

}  // namespace qbcall::host::basic
