#include "FuzzChecks.h"

#include <cstdint>

// Restores arbitrary bytes into one live processor, as a host loading damaged
// or foreign project data would, then checks the parameters and that the
// state saved afterwards restores to the same values, with no JUCE assertion
// after the first load.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    AssertionsStopTheFuzzer assertions;

    // Made once and never destroyed: the fuzzer ends with exit(), when JUCE's
    // own shutdown must not meet a processor still registered with it.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new ZRGyrex3VEvarUvovudAudioProcessor();
    juce::ignoreUnused (juceInitialiser);

    assertions.whileLoadingHostileInput ([&]
    {
        processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
    });
    checkParameterValues (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    std::array<float, numParameters> before {};
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = processor.getEngine().get ((EngineSetting) i);

    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    for (size_t i = 0; i < before.size(); ++i)
        fuzzCheck (processor.getEngine().get ((EngineSetting) i) == before[i], "a saved state did not restore");

    return 0;
}
