#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

// The command-line renderer. Everything it does goes through the plug-in's
// processor as a host would drive it: bus layout, saved state, parameters,
// a play head, prepareToPlay and processBlock.
namespace RenderTool
{
    // Runs with the arguments that follow the program name; returns the exit
    // code. Messages go to out, errors to err. On failure nothing is left under
    // the output name.
    int run (const juce::StringArray& arguments, std::ostream& out, std::ostream& err);

    juce::String usage();
}
