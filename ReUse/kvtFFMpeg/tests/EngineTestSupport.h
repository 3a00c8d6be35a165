// Helpers of the transcoding engine's tests: a temporary folder, argument
// vectors, captured engine messages, outside programs and generated media.
#pragma once

#include "ReUse/kvtFFMpeg/EngineStartup.h"
#include "ReUse/kvtFFMpeg/FFMpeg.h"

#include "tests/support/ProcessRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace enginetest {

namespace fs = std::filesystem;

// A folder under /tmp, unique per process and name, removed at the end.
struct TempFolder {
    explicit TempFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("vmengine_" + name + "_" + std::to_string(::getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string operator/(const std::string& file) const { return (path / file).string(); }
    fs::path path;
};

// An argument vector that keeps its texts alive.
struct Args {
    Args(std::initializer_list<std::string> items) : texts(items) { Build(); }
    explicit Args(std::vector<std::string> items) : texts(std::move(items)) { Build(); }
    int argc() const { return static_cast<int>(texts.size()); }
    char** argv() { return pointers.data(); }

private:
    void Build()
    {
        for (std::string& text : texts)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// Collects every text an engine logs, with its level.
struct LogCapture {
    explicit LogCapture(CFFMpeg& engine) : engine(engine)
    {
        engine.SetLogSink([this](int level, const char* text) {
            all += text;
            if (level <= AV_LOG_INFO)
                info += text;
        });
    }
    ~LogCapture() { engine.SetLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool Has(const std::string& text) const { return all.find(text) != std::string::npos; }
    CFFMpeg& engine;
    std::string all;  // every level
    std::string info; // info level and more important
};

struct ProcessResult {
    int status = -1;
    std::string standardError;
};

// Runs a program with an argument vector (no shell), capturing standard error.
inline ProcessResult RunProgram(const std::vector<std::string>& arguments)
{
    testfiles::ToolOutput output = testfiles::RunToolCapturing(arguments, STDERR_FILENO);
    return {output.status, std::move(output.text)};
}

inline bool HaveFFmpegTool() { return testfiles::ToolAnswers("ffmpeg"); }

// The media files MakeMedia made in this process, by their arguments (the
// output's name but its extension left out), in a folder that the process
// that started the program removes at its end.
struct MadeMedia {
    MadeMedia() : folder(fs::temp_directory_path() / ("vmengine_made_" + std::to_string(owner))) {}
    ~MadeMedia()
    {
        std::error_code error;
        if (::getpid() == owner)
            fs::remove_all(folder, error);
    }
    const pid_t owner = ::getpid();
    const fs::path folder;
    std::mutex lock;
    std::map<std::vector<std::string>, fs::path> files;
};
inline MadeMedia madeMedia;

// Generates a media file with Debian's ffmpeg tool (arguments after "-y",
// the output last). The tool makes the same file from the same arguments:
// one made before in this process is copied instead (each start of the tool
// costs a quarter of a second of loading).
inline void MakeMedia(const std::vector<std::string>& arguments)
{
    std::vector<std::string> key(arguments);
    key.back() = fs::path(arguments.back()).extension().string();
    std::unique_lock<std::mutex> hold(madeMedia.lock);
    const auto found = madeMedia.files.find(key);
    std::error_code error;
    if (found != madeMedia.files.end() &&
        fs::copy_file(found->second, arguments.back(), fs::copy_options::overwrite_existing, error))
        return;
    hold.unlock();
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessResult result = RunProgram(command);
    ASSERT_EQ(result.status, 0) << result.standardError;
    hold.lock();
    const fs::path kept = madeMedia.folder / (std::to_string(madeMedia.files.size()) + key.back());
    fs::create_directories(madeMedia.folder, error);
    if (fs::copy_file(arguments.back(), kept, error))
        madeMedia.files.emplace(key, kept);
}

// Loads the libraries once per test process (system library path).
inline bool LibrariesReady()
{
    InitFFmpegOnce("");
    return GetFFApi() != nullptr;
}

// Encoding runs need the libraries and the tool that reads their output.
inline bool EncodingReady() { return LibrariesReady() && HaveFFmpegTool(); }

} // namespace enginetest
