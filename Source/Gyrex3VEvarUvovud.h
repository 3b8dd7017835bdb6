#pragma once

#include "Parameters.h"

#include <atomic>

// The signal engine: the sample rate and tempo, and one mirror per host
// parameter. The mirrors are written whole from any thread and read whole by
// the audio thread, so they are relaxed atomics.
template <typename SampleType>
class Gyrex3VEvarUvovud
{
public:
    float sampleRate = 44100.0f;
    float bpm = 120.0f;

#define GYREX_DECLARE_MIRROR(name, displayName, minimum, maximum, interval, skew, defaultValue) \
    std::atomic<float> name { defaultValue };
    GYREX_PARAMETERS (GYREX_DECLARE_MIRROR)
#undef GYREX_DECLARE_MIRROR

    // The mirrors in table order, for copying all of them in one loop.
    std::atomic<float>& mirror (ParameterIndex index) noexcept { return *mirrors[(size_t) index]; }
    const std::atomic<float>& mirror (ParameterIndex index) const noexcept { return *mirrors[(size_t) index]; }

private:
    const std::array<std::atomic<float>*, numParameters> mirrors {{
#define GYREX_MIRROR_ADDRESS(name, ...) &name,
        GYREX_PARAMETERS (GYREX_MIRROR_ADDRESS)
#undef GYREX_MIRROR_ADDRESS
    }};
};
