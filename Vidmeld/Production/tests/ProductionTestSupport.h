// Helpers the production dialogs' tests share: pressing a dialog's button,
// reading a file whole, and a production the create page can run in the
// producer's place.
#pragma once

#include "Platform/Window/WinUser.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "Vidmeld/Production/ProductionRun.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace productiontest {

// Clicks the button id of a dialog as the button's notification does.
inline void Press(HWND dialog, int id)
{
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// The bytes of a file as a string (empty if it cannot be read).
inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A production that records what the page asks of it; its merge reports
// half and all of its work.
class CreatePageProduction : public CProductionRun {
public:
    void SetFrameSink(ProducerFrameSink s, void* c) override
    {
        sink = s;
        context = c;
    }
    void SetMergeProgress(std::function<void(int64_t, int64_t)> p) override { mergeProgress = std::move(p); }
    int Start(const OutputSettings* settings) override
    {
        ++started;
        output = settings->outputPath;
        producing = startResult != 0;
        return startResult;
    }
    void Cancel() override
    {
        ++cancelled;
        producing = false;
        result = -1;
    }
    void Pause() override { events.push_back("pause"); }
    void Resume() override { events.push_back("resume"); }
    // Held while holdMerge is set (at most a minute); a stop asked meanwhile
    // is answered once the hold ends, unless the merge had nothing left to
    // stop (mergeTakesStop false).
    int Merge() override
    {
        inMerge = true;
        for (int i = 0; i < 30000 && holdMerge; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (mergeProgress) {
            mergeProgress(50, 100);
            mergeProgress(100, 100);
        }
        events.push_back("merge");
        ++merges;
        inMerge = false;
        return mergeStops && mergeTakesStop ? kMergeStopped : mergeResult;
    }
    void StopMerge() override { ++mergeStops; }
    bool Producing() const override { return producing; }
    int Result() const override { return result; }
    int64_t Duration() const override { return 2000; }
    CString ProgramFolder() const override { return program; }
    CString TempFolder() const override { return temp; }

    // The producer's frame callback on a thread of its own.
    void Frame(int64_t position, bool withPicture = true)
    {
        std::thread producer([&] {
            Gdiplus::Bitmap frame(160, 120, PixelFormat32bppARGB);
            {
                Gdiplus::Graphics g(&frame);
                g.Clear(Gdiplus::Color(255, 30, 90, 200));
                Gdiplus::SolidBrush red(Gdiplus::Color(255, 220, 40, 40));
                g.FillRectangle(&red, 20, 20, 60, 40);
            }
            sink(position, context, withPicture ? &frame : nullptr);
        });
        producer.join();
    }
    // The end of the picture: the position of the duration, the output done.
    void End()
    {
        Frame(2000, false);
        producing = false;
        result = 1;
    }

    ProducerFrameSink sink = nullptr;
    void* context = nullptr;
    std::function<void(int64_t, int64_t)> mergeProgress;
    int startResult = 1;
    int mergeResult = 0;
    bool mergeTakesStop = true;
    int started = 0;
    int cancelled = 0;
    std::atomic<int> merges{0};
    std::atomic<int> mergeStops{0};
    std::atomic<bool> holdMerge{false};
    std::atomic<bool> inMerge{false};
    std::atomic<bool> producing{false};
    std::atomic<int> result{0};
    CString output, program, temp;
    std::vector<std::string> events;
};

} // namespace productiontest
