#pragma once

#include <string>
#include <vector>

// One configuration's figures, as the peer benchmark writes them for the chart.
struct ResultRow
{
    std::string name;
    bool ours = false;
    int blockSize = 0;
    double nsPerFrame = 0.0;
    double ratioToReference = 0.0;   // cost per frame over the reference peer's
};

// A tab-separated text file with a header line. Both throw std::runtime_error
// if the file cannot be written or read.
void writeResults (const std::string& path, const std::vector<ResultRow>& rows);
std::vector<ResultRow> readResults (const std::string& path);
