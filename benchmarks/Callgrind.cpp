/*
 * Runs a command under valgrind's callgrind tool and returns the instruction total read back from
 * the profile it writes. instructionsInside puts valgrind's own options ahead of the command,
 * runToCompletion starts the result through the PATH and waits for it, and totalIn scans the
 * profile for its total line. Failing to start, exiting badly or writing no total each throws
 * std::runtime_error.
 */
#include "Callgrind.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace
{
    void runToCompletion (const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        // posix_spawnp needs the argument array to end in a null pointer.
        argv.push_back (nullptr);

        pid_t child = 0;
        const auto error = posix_spawnp (&child, argv.front(), nullptr, nullptr, argv.data(), environ);

        if (error != 0)
            throw std::runtime_error ("cannot start " + arguments.front() + ": " + std::strerror (error));

        int status = 0;
        // Waits again when a signal interrupts the wait. Any other waitpid error throws.
        while (waitpid (child, &status, 0) < 0)
            if (errno != EINTR)
                throw std::runtime_error (std::string ("waitpid: ") + std::strerror (errno));

        // A child killed by a signal fails as well as one exiting non-zero.
        if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            throw std::runtime_error (arguments.front() + " failed; see its log");
    }

    // A callgrind profile states its total on a "summary:" (or older "totals:") line.
    uint64_t totalIn (const std::string& outFile)
    {
        std::ifstream file (outFile);
        std::string line;

        // The first line starting with either key wins, and stoull skips the space after the key.
        while (std::getline (file, line))
            for (const std::string key : { "summary:", "totals:" })
                if (line.rfind (key, 0) == 0)
                    return std::stoull (line.substr (key.size()));

        throw std::runtime_error (outFile + " has no total");
    }
}

uint64_t instructionsInside (const std::string& functionPattern, const std::string& countFrom,
                             const std::vector<std::string>& command, const std::string& outFile,
                             const std::string& logFile)
{
    std::vector<std::string> arguments { "valgrind", "--tool=callgrind", "--collect-atstart=no",
                                         "--toggle-collect=" + functionPattern, "--zero-before=" + countFrom,
                                         "--callgrind-out-file=" + outFile, "--log-file=" + logFile };
    arguments.insert (arguments.end(), command.begin(), command.end());

    runToCompletion (arguments);
    return totalIn (outFile);
}
