// Time from process start to the first paint of the plug-in window, as a host that opens it in a new process sees it.
//
//   gyrex_editor_first_paint [--runs N]   starts itself N times (default 9), each in a
//                                         new process, and prints each time and the median
//   gyrex_editor_first_paint --child      opens the window once and prints the moment of
//                                         its first paint
// It needs a display: scripts/bench.sh --editor runs it under a virtual one.

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
    // The monotonic clock is shared by every process of the machine, so a
    // parent's moment before starting a child and the child's moment of its
    // first paint can be subtracted.
    long long monotonicNanoseconds()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Holds the editor on the desktop; its paintOverChildren runs once the
    // editor has painted, in the same pass.
    class FirstPaintProbe final : public juce::Component, private juce::Timer
    {
    public:
        explicit FirstPaintProbe (juce::AudioProcessorEditor& editorToShow)
            : editor (editorToShow)
        {
            addAndMakeVisible (editor);
            setSize (editor.getWidth(), editor.getHeight());
            startTimer (20000);
        }

        long long firstPaint = 0;

    private:
        void paintOverChildren (juce::Graphics&) override
        {
            if (firstPaint != 0)
                return;

            firstPaint = monotonicNanoseconds();
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        }

        // A window that never paints ends the run as a failure instead of hanging it.
        void timerCallback() override { juce::MessageManager::getInstance()->stopDispatchLoop(); }

        juce::AudioProcessorEditor& editor;
    };

    // A bare X server (no window manager) answers some of JUCE's atom requests
    // with errors that hosts ignore; Xlib's default handler would end the process.
    void ignoreXErrorsAsHostsDo()
    {
        using Handler = int (*) (void*, void*);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
    }

    int openOnce()
    {
        ignoreXErrorsAsHostsDo();
        const juce::ScopedJuceInitialiser_GUI gui;
        ZRGyrex3VEvarUvovudAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

        long long firstPaint = 0;
        {
            FirstPaintProbe probe (*editor);
            probe.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            probe.setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoop();
            firstPaint = probe.firstPaint;
            probe.removeChildComponent (editor.get());
        }

        processor.editorBeingDeleted (editor.get());
        editor.reset();

        if (firstPaint == 0)
        {
            std::cerr << "the window never painted\n";
            return 1;
        }

        std::cout << firstPaint << std::endl;
        return 0;
    }

    struct ColdOpen
    {
        double toFirstPaint = -1.0; // milliseconds of wall-clock time
        double processorTime = 0.0; // milliseconds the child ran on a processor, to its exit
    };

    double milliseconds (const timeval& time) { return (double) time.tv_sec * 1.0e3 + (double) time.tv_usec / 1.0e3; }

    // Starts a child and times it; toFirstPaint stays negative when the child fails.
    ColdOpen timeOneChild (const std::string& program)
    {
        int toParent[2];
        if (pipe (toParent) != 0)
            return {};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, toParent[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose (&actions, toParent[0]);

        std::string childFlag = "--child";
        char* childArguments[] = { const_cast<char*> (program.c_str()), childFlag.data(), nullptr };

        const auto start = monotonicNanoseconds();
        pid_t child = 0;
        const auto spawned = posix_spawn (&child, program.c_str(), &actions, nullptr, childArguments, environ);
        posix_spawn_file_actions_destroy (&actions);
        close (toParent[1]);

        if (spawned != 0)
        {
            close (toParent[0]);
            return {};
        }

        std::string reply;
        char chunk[64];
        for (ssize_t got; (got = read (toParent[0], chunk, sizeof (chunk))) > 0;)
            reply.append (chunk, (size_t) got);
        close (toParent[0]);

        int status = 0;
        rusage usage {};
        wait4 (child, &status, 0, &usage);
        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0 || reply.empty())
            return {};

        return { (double) (std::stoll (reply) - start) / 1.0e6, milliseconds (usage.ru_utime) + milliseconds (usage.ru_stime) };
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    int timeRuns (int runs)
    {
        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
        std::vector<double> toFirstPaint, processorTime;

        for (int run = 0; run < runs; ++run)
        {
            const auto open = timeOneChild (program);
            if (open.toFirstPaint < 0.0)
            {
                std::cerr << "run " << run + 1 << " failed\n";
                return 1;
            }

            std::printf ("run %d: first paint %.1f ms after process start; %.1f ms on a processor in all\n",
                         run + 1, open.toFirstPaint, open.processorTime);
            toFirstPaint.push_back (open.toFirstPaint);
            processorTime.push_back (open.processorTime);
        }

        std::printf ("editor cold open, %d runs: median %.1f ms to first paint (%.1f to %.1f); "
                     "median %.1f ms on a processor in all, closing included\n",
                     runs, median (toFirstPaint),
                     *std::min_element (toFirstPaint.begin(), toFirstPaint.end()),
                     *std::max_element (toFirstPaint.begin(), toFirstPaint.end()),
                     median (processorTime));
        return 0;
    }
}

int main (int argc, char** argv)
{
    const std::vector<std::string> arguments (argv + 1, argv + argc);

    if (arguments.size() == 1 && arguments[0] == "--child")
        return openOnce();

    if (arguments.empty())
        return timeRuns (9);

    if (arguments.size() == 2 && arguments[0] == "--runs")
    {
        const auto runs = std::atoi (arguments[1].c_str());
        if (runs >= 1 && runs <= 1000)
            return timeRuns (runs);
    }

    std::cerr << "usage: gyrex_editor_first_paint [--runs N (1 to 1000)] | --child\n";
    return 2;
}
