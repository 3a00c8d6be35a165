// Clips of the media reader's tests, made once for all processes of a test
// program (ctest runs each test in a process of its own) in a folder of
// their own under the temporary folder: each is written under a temporary
// name and renamed, so a process sees a clip whole or not at all.
#pragma once

#include "EngineTestSupport.h"

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace enginetest {

struct FixtureFolder {
    explicit FixtureFolder(const std::string& name)
    {
        path = fs::temp_directory_path() / ("vm" + name + "_fixtures_v1_" + std::to_string(::getuid()));
        fs::create_directories(path);
    }
    std::string operator/(const std::string& file) const { return (path / file).string(); }
    fs::path path;
};

// Runs make(partial path) unless the target is there, then renames the
// partial file (same extension) to the target.
inline void MakeCachedFile(const std::string& target, const std::function<void(const std::string&)>& make)
{
    if (fs::exists(target))
        return;
    const fs::path path(target);
    const std::string partial =
        (path.parent_path() / (path.stem().string() + ".part" + std::to_string(::getpid()) + path.extension().string()))
            .string();
    make(partial);
    std::error_code error;
    fs::rename(partial, target, error);
    if (error)
        fs::remove(partial, error);
}

// MakeMedia into the last argument unless it is there already.
inline void MakeCached(std::vector<std::string> args)
{
    const std::string target = args.back();
    MakeCachedFile(target, [&](const std::string& partial) {
        args.back() = partial;
        MakeMedia(args);
    });
}

} // namespace enginetest
