// What PLAY keeps from one string to the next: octave, note length, tempo
// and articulation, as the music macro language sets them.
#pragma once

namespace qbcall::host::basic {

struct Music {
    int octave = 4;
    int length = 4;                   // L: a 1/length note
    int tempo = 120;                  // T: quarter notes a minute
    double articulation = 7.0 / 8.0;  // of each note's time that sounds: MN 7/8, ML 1, MS 3/4
};

}  // namespace qbcall::host::basic
