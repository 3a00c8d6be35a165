// Shared pieces of the media library and markers tests: library records
// built by hand, the library file's records, and a call run in a child
// process whose files may not grow past a limit.
#pragma once

#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/WinUser.h"
#include "ReUse/kvtTimeline/ProjectRecords.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace libtest {

// A record with the identifier made of one repeated hexadecimal digit.
inline MediaLibItem Record(char id, const char* name, bool folder, char parent = 0, const char* path = "")
{
    MediaLibItem record;
    record.SetIdentifier(std::string(32, id).c_str());
    if (parent)
        record.SetParentIdentifier(std::string(32, parent).c_str());
    record.SetName(name);
    record.SetPath(path);
    record.SetFolderFlag(folder ? 1 : 0);
    return record;
}

inline testfiles::Bytes Image(const std::vector<MediaLibItem>& records)
{
    testfiles::Bytes bytes(records.size() * MediaLibItem::kSize);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].StoreTo(bytes.data() + i * MediaLibItem::kSize);
    return bytes;
}

// The file's whole records.
inline std::vector<MediaLibItem> FileRecords(const CString& path)
{
    const testfiles::Bytes bytes = testfiles::ReadBytes(path);
    std::vector<MediaLibItem> records(bytes.size() / MediaLibItem::kSize);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].LoadFrom(bytes.data() + i * MediaLibItem::kSize);
    return records;
}

inline std::string IdentifierOf(const MediaLibItem& record)
{
    return std::string(reinterpret_cast<const char*>(record.Bytes()), 32);
}

inline std::string ParentOf(const MediaLibItem& record)
{
    return std::string(reinterpret_cast<const char*>(record.Bytes() + 32), 32);
}

// Writes the screen as it shows now, cut to `area` (screen coordinates),
// as a PNG: a menu is a window of its own beside its owner.
inline bool SaveScreenPng(RECT area, const std::string& path)
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    std::vector<BYTE> screen(static_cast<size_t>(width) * height * 4);
    ComposeScreen(screen.data(), width, height, width * 4);
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, width);
    area.bottom = std::min<LONG>(area.bottom, height);
    WindowPicture picture;
    picture.width = area.right - area.left;
    picture.height = area.bottom - area.top;
    if (picture.width <= 0 || picture.height <= 0)
        return false;
    picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const BYTE* from = &screen[(static_cast<size_t>(area.top + y) * width + area.left + x) * 4];
            BYTE* to = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
    return SavePicturePng(picture, path.c_str());
}

// Runs the call in a child process that may write files of at most `limit`
// bytes (a write past it fails instead of ending the process); the call's
// result is the child's exit code, which this returns (-1 when the child
// did not end normally).
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& call)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped{};
        getrlimit(RLIMIT_FSIZE, &capped);
        capped.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &capped);
        _exit(call());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace libtest
