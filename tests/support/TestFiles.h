// Shared pieces of the tests: a temporary folder per test and whole-file
// bytes, for paths given in the program's own (backslash) spelling.
#pragma once

#include "Platform/Kernel/AfxString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace testfiles {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A folder under /tmp, unique to the process and the test, removed at the end.
class TempFolder {
public:
    // Under the system's temporary folder, or under `base` when given.
    explicit TempFolder(const std::string& prefix = "vidmeld", const fs::path& base = {})
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix + "-" + std::to_string(::getpid()) + "-" +
                           (info ? std::string(info->test_suite_name()) + "-" + info->name() : "x");
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_path = (base.empty() ? fs::temp_directory_path() : base) / name;
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempFolder() { fs::remove_all(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    CString File(const std::string& name) const { return CString((m_path / name).string()); }
    CString Folder() const { return CString(m_path.string()); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The host spelling of a path built with backslashes.
inline std::string HostSpelling(const CString& path)
{
    std::string host = path.str();
    for (char& c : host)
        if (c == '\\')
            c = '/';
    return host;
}

inline Bytes ReadBytes(const CString& path)
{
    std::ifstream in(HostSpelling(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const CString& path, const Bytes& bytes)
{
    std::ofstream out(HostSpelling(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The little-endian 32-bit value at pos.
inline int32_t I32At(const Bytes& b, size_t pos)
{
    return static_cast<int32_t>(b.at(pos) | (b.at(pos + 1) << 8) | (b.at(pos + 2) << 16) |
                                (static_cast<uint32_t>(b.at(pos + 3)) << 24));
}

} // namespace testfiles
