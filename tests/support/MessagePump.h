#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // The framework's own step of its Linux message loop.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Delivers the messages waiting on the message thread (async updates, timers,
// repaints) for a while, as the host's event loop would. Call it from the
// message thread only.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}
