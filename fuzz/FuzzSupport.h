// Shared pieces of the fuzz targets: a scratch folder of the process and
// the input written to a file there, for readers that take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzing {

// A folder under the temporary folder, made once per process and removed
// at its exit.
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        fs::path path = fs::temp_directory_path() / ("vidmeld-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
        static std::string removeAtExit = path.string();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return path.string();
    }();
    return folder;
}

// The path of name in the scratch folder.
inline std::string ScratchFile(const std::string& name) { return ScratchFolder() + "/" + name; }

// Writes the bytes as the file name of the scratch folder; its path.
inline std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = ScratchFile(name);
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// Splits the input on its first byte: the selector, and the rest.
struct Selected {
    uint8_t selector = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};
inline Selected Select(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    return {data[0], data + 1, size - 1};
}

} // namespace fuzzing
