// Whole files of the host's file system read and written directly, beside
// the layer under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// Read in blocks: a character at a time, the tests' unoptimised code took
// seconds for the files of tens of megabytes.
inline std::string ReadHost(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        text.append(block, static_cast<size_t>(in.gcount()));
    return text;
}

inline void WriteHost(const std::filesystem::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}
