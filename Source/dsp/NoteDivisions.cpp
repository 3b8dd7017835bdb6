// The twenty note divisions: their names and lengths.
#include "dsp/NoteDivisions.h"

// For each note value from 1/64 to 1/2: triplet (2/3), plain, dotted (3/2); then one and two bars.
const std::array<const char*, numNoteDivisions> noteDivisionNames {
    "1/64 T", "1/64", "1/64 D",
    "1/32 T", "1/32", "1/32 D",
    "1/16 T", "1/16", "1/16 D",
    "1/8 T",  "1/8",  "1/8 D",
    "1/4 T",  "1/4",  "1/4 D",
    "1/2 T",  "1/2",  "1/2 D",
    "1 BAR",  "2 BARS"
};

const std::array<float, numNoteDivisions> noteDivisionBeats {
    (float) (1.0 / 24.0), (float) (1.0 / 16.0), (float) (3.0 / 32.0),
    (float) (1.0 / 12.0), (float) (1.0 / 8.0),  (float) (3.0 / 16.0),
    (float) (1.0 / 6.0),  (float) (1.0 / 4.0),  (float) (3.0 / 8.0),
    (float) (1.0 / 3.0),  (float) (1.0 / 2.0),  (float) (3.0 / 4.0),
    (float) (2.0 / 3.0),  1.0f,                 1.5f,
    (float) (4.0 / 3.0),  2.0f,                 3.0f,
    4.0f,                 8.0f
};
