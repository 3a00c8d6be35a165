// The window system's costs: one SendMessage round trip within a thread and
// across threads, against a plain function call and a condition-variable
// ping-pong between two threads; and a full repaint of a 1280 x 800 window
// with 50 standard controls (buttons, labels, edits), against one memset of
// its backing store (also as a ratio of turns taken in one run).
#include "Platform/Window/WinUser.h"

#include "bench/Paired.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

LRESULT CALLBACK AnswerProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER)
        return static_cast<LRESULT>(wp + 1);
    return DefWindowProcA(w, m, wp, lp);
}

void RegisterAnswer()
{
    static bool done = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = AnswerProc;
        wc.lpszClassName = "BenchAnswer";
        return RegisterClassExA(&wc) != 0;
    }();
    (void)done;
}

__attribute__((noinline)) LRESULT PlainCall(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    benchmark::DoNotOptimize(w);
    return m == WM_USER ? static_cast<LRESULT>(wp + 1) : lp;
}

void BM_PlainFunctionCall(benchmark::State& state)
{
    LRESULT (*volatile call)(HWND, UINT, WPARAM, LPARAM) = PlainCall;
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(call(nullptr, WM_USER, ++i, 0));
}
BENCHMARK(BM_PlainFunctionCall);

void BM_SendMessageSameThread(benchmark::State& state)
{
    RegisterAnswer();
    HWND w = CreateWindowExA(0, "BenchAnswer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageA(w, WM_USER, ++i, 0));
    DestroyWindow(w);
}
BENCHMARK(BM_SendMessageSameThread);

void BM_SendMessageAcrossThreads(benchmark::State& state)
{
    RegisterAnswer();
    std::promise<std::pair<HWND, DWORD>> ready;
    auto started = ready.get_future();
    std::thread receiver([&] {
        HWND w = CreateWindowExA(0, "BenchAnswer", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ready.set_value({w, GetCurrentThreadId()});
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        DestroyWindow(w);
    });
    auto [w, thread] = started.get();
    WPARAM i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageA(w, WM_USER, ++i, 0));
    PostThreadMessageA(thread, WM_QUIT, 0, 0);
    receiver.join();
}
BENCHMARK(BM_SendMessageAcrossThreads)->UseRealTime();

void BM_ConditionVariablePingPong(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable changed;
    long ball = 0; // odd: the other side's turn
    bool stop = false;
    std::thread other([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || (ball & 1); });
            if (stop)
                return;
            ++ball;
            changed.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mutex);
        ++ball;
        changed.notify_all();
        changed.wait(lock, [&] { return !(ball & 1); });
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    other.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

// ------------------------------------------------------------ repainting

// A full repaint of a 1280 x 800 window holding 50 standard controls.
class FullRepaint {
public:
    FullRepaint()
    {
        SetScreenSize(1280, 800);
        static bool registered = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = DefWindowProcA;
            wc.lpszClassName = "BenchPane";
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            return RegisterClassExA(&wc) != 0;
        }();
        (void)registered;
        m_top = CreateWindowExA(0, "BenchPane", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1280, 800, nullptr,
                                nullptr, nullptr, nullptr);
        // Push buttons, labels and edits with their texts, as a dialog has them.
        const char* kinds[] = {"Button", "Static", "Edit"};
        for (int i = 0; i < 50; ++i) {
            const std::string text = std::string(kinds[i % 3]) + " " + std::to_string(i);
            const DWORD style = WS_CHILD | WS_VISIBLE | (i % 3 == 2 ? WS_BORDER : 0);
            CreateWindowExA(0, kinds[i % 3], text.c_str(), style, 20 + (i % 10) * 120, 20 + (i / 10) * 150, 100, 24,
                            m_top, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(i + 1)), nullptr, nullptr);
        }
        UpdateWindow(m_top);
    }
    ~FullRepaint() { DestroyWindow(m_top); }
    void operator()()
    {
        RedrawWindow(m_top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    // Thousands of bytes of the window's backing store.
    double KiloBytes() const
    {
        RECT rect{};
        GetWindowRect(m_top, &rect);
        return double(rect.right - rect.left) * (rect.bottom - rect.top) * 4 / 1e3;
    }

private:
    HWND m_top;
};

// One memset of a backing store of the window's size.
class MemsetStore {
public:
    void operator()()
    {
        memset(m_store.data(), ++m_value & 0xFF, m_store.size());
        benchmark::ClobberMemory();
    }
    double KiloBytes() const { return double(m_store.size()) / 1e3; }

private:
    std::vector<BYTE> m_store = std::vector<BYTE>(1280 * 801 * 4);
    int m_value = 0;
};

void BM_RepaintWindowWith50Controls(benchmark::State& state)
{
    FullRepaint repaint;
    for (auto _ : state)
        repaint();
}
BENCHMARK(BM_RepaintWindowWith50Controls)->Unit(benchmark::kMicrosecond);

void BM_MemsetBackingStore(benchmark::State& state)
{
    MemsetStore store;
    for (auto _ : state)
        store();
}
BENCHMARK(BM_MemsetBackingStore)->Unit(benchmark::kMicrosecond);

// A: the full repaint; B: the memset; 20 of each per turn, timed by the
// thread's CPU clock, turns taken in one run, the median ratio reported.
void BM_RepaintVsMemset(benchmark::State& state)
{
    FullRepaint repaint;
    MemsetStore store;
    auto turns = [](auto& side) {
        return [&side] {
            return paired::CpuTime([&] {
                for (int i = 0; i < 20; ++i)
                    side();
            });
        };
    };
    // The store as large as the window (within a row).
    paired::Report(
        state, turns(repaint), turns(store),
        [&] { return paired::Near(repaint.KiloBytes(), store.KiloBytes(), 1280 * 4 / 1e3 + 0.001, "kB of window"); },
        paired::Startup::Neither, 15);
}
BENCHMARK(BM_RepaintVsMemset)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
