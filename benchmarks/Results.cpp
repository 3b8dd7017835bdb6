/*
 * Saves and loads benchmark rows as tab-separated text under a fixed header line, keeping row
 * order, so the chart program reads back exactly what the benchmark wrote.
 */
#include "Results.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace
{
    const char* const header = "configuration\tgroup\tblock\tns_per_frame\tratio";
}

void writeResults (const std::string& path, const std::vector<ResultRow>& rows)
{
    std::ofstream file (path);
    file << header << '\n';

    for (const auto& row : rows)
        file << row.name << '\t' << (row.ours ? "ours" : "peer") << '\t' << row.blockSize << '\t'
             << row.nsPerFrame << '\t' << row.ratioToReference << '\n';

    // One check after all the writes catches both a file that failed to open and a failed write.
    if (! file)
        throw std::runtime_error ("cannot write " + path);
}

std::vector<ResultRow> readResults (const std::string& path)
{
    std::ifstream file (path);
    std::string line;

    // A missing file fails this first getline, so it is also reported as not a result.
    if (! std::getline (file, line) || line != header)
        throw std::runtime_error (path + " is not a peer benchmark result");

    std::vector<ResultRow> rows;

    while (std::getline (file, line))
    {
        std::istringstream fields (line);
        ResultRow row;
        std::string group;

        // Name and group are read up to tabs, and the numbers then use >>, which skips tabs as
        // whitespace. Any line missing a field, including an empty line, throws.
        if (! std::getline (fields, row.name, '\t') || ! std::getline (fields, group, '\t')
            || ! (fields >> row.blockSize >> row.nsPerFrame >> row.ratioToReference))
            throw std::runtime_error (path + ": cannot read the line \"" + line + "\"");

        // Any group other than "ours" counts as a peer.
        row.ours = group == "ours";
        rows.push_back (row);
    }

    return rows;
}
