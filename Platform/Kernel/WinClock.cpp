#include "WinClock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace {

class RealClock : public PlatformClock {
public:
    uint64_t NowMs() override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepMs(DWORD milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

RealClock g_realClock;
std::atomic<PlatformClock*> g_clock{&g_realClock};

} // namespace

int64_t PlatformClock::WallSeconds() { return static_cast<int64_t>(time(nullptr)); }
int64_t VirtualClock::WallSeconds() { return static_cast<int64_t>(NowMs() / 1000); }

PlatformClock& CurrentClock() { return *g_clock.load(); }
void SetPlatformClock(PlatformClock* clock) { g_clock.store(clock ? clock : &g_realClock); }

uint64_t VirtualClock::NowMs() { return __atomic_load_n(&m_nowMs, __ATOMIC_SEQ_CST); }
void VirtualClock::SleepMs(DWORD milliseconds) { Advance(milliseconds); }
void VirtualClock::Advance(uint64_t milliseconds) { __atomic_add_fetch(&m_nowMs, milliseconds, __ATOMIC_SEQ_CST); }

void Sleep(DWORD milliseconds) { CurrentClock().SleepMs(milliseconds); }
DWORD GetTickCount() { return static_cast<DWORD>(CurrentClock().NowMs()); }
ULONGLONG GetTickCount64() { return CurrentClock().NowMs(); }
DWORD timeGetTime() { return static_cast<DWORD>(CurrentClock().NowMs()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    count->QuadPart = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000;
    return TRUE;
}
