#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs `command` under valgrind's callgrind, collecting only while inside the
// functions whose names match `functionPattern` (callgrind's wildcards) and
// only what follows the last call of the function `countFrom`, and returns
// the instructions counted. The profile goes to `outFile` (for
// callgrind_annotate), valgrind's own messages to `logFile`. Throws
// std::runtime_error if valgrind cannot run or the command fails.
uint64_t instructionsInside (const std::string& functionPattern, const std::string& countFrom,
                             const std::vector<std::string>& command, const std::string& outFile,
                             const std::string& logFile);
