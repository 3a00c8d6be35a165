// Profile (settings) files: every section and key listed and read, with a
// small and a large buffer, then a key and a section written and read back.
#include "fuzz/FuzzSupport.h"

#include "Platform/Kernel/WinProfile.h"

#include <string>
#include <vector>

namespace {

// The NUL-separated names of a list.
std::vector<std::string> Names(const char* list, DWORD length)
{
    std::vector<std::string> names;
    // The walk stops at the returned length or at an empty name, whichever comes first. For "a",
    // NUL, "bc", NUL with length 5, i goes 0, 2, 5 and two names come out. Copying a name reads up
    // to its NUL, so the list must be terminated even when it was cut to fit.
    for (DWORD i = 0; i < length && list[i];) {
        std::string name(list + i);
        i += static_cast<DWORD>(name.size()) + 1;
        names.push_back(name);
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = fuzzing::WriteScratchFile("in.ini", data, size);
    const char* path = file.c_str();
    std::vector<char> big(1 << 16);
    // Eight bytes make longer lists and values take the truncating path that the 64 KiB buffer
    // rarely reaches.
    char small[8];

    DWORD length = GetPrivateProfileSectionNamesA(big.data(), static_cast<DWORD>(big.size()), path);
    GetPrivateProfileSectionNamesA(small, sizeof(small), path);
    std::vector<std::string> sections = Names(big.data(), length);
    // The caps of 32 sections and 32 keys bound one input to 1024 keys, each read three times.
    if (sections.size() > 32)
        sections.resize(32);
    for (const std::string& section : sections) {
        GetPrivateProfileSectionA(section.c_str(), big.data(), static_cast<DWORD>(big.size()), path);
        GetPrivateProfileSectionA(section.c_str(), small, sizeof(small), path);
        // A null key name asks for the section's key names instead of a value. This overwrites
        // big, which is why the section names were copied into strings first.
        length = GetPrivateProfileStringA(section.c_str(), nullptr, "", big.data(), static_cast<DWORD>(big.size()),
                                          path);
        std::vector<std::string> keys = Names(big.data(), length);
        if (keys.size() > 32)
            keys.resize(32);
        for (const std::string& key : keys) {
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", big.data(), static_cast<DWORD>(big.size()),
                                     path);
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", small, sizeof(small), path);
            GetPrivateProfileIntA(section.c_str(), key.c_str(), 7, path);
        }
    }
    // The pointer refers into sections, which must stay unchanged from here on.
    const char* section = sections.empty() ? "fuzz" : sections.front().c_str();
    WritePrivateProfileStringA(section, "added", "value", path);
    GetPrivateProfileStringA(section, "added", "", small, sizeof(small), path);
    // The literal's own closing NUL supplies the second NUL that ends the list of pairs.
    WritePrivateProfileSectionA("second", "a=1\0b=2\0", path);
    // A null key removes the whole section, the key just added included, so the last listing reads
    // a file that has both gained and lost sections.
    WritePrivateProfileStringA(section, nullptr, nullptr, path);
    GetPrivateProfileSectionNamesA(big.data(), static_cast<DWORD>(big.size()), path);
    return 0;
}
