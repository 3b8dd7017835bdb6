// The note divisions a synced rotation or echo can be set to.
#pragma once

#include <array>

// The note divisions a synced rotation or echo can be set to: their names and
// their lengths in quarter notes, indexed by the rotateFixed and echoFixed values.
inline constexpr int numNoteDivisions = 20;
extern const std::array<const char*, numNoteDivisions> noteDivisionNames;
extern const std::array<float, numNoteDivisions> noteDivisionBeats;
