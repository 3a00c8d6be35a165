// Time and waiting. All of Sleep, GetTickCount and timeGetTime read one
// replaceable clock, so tests of waits and timers can run on virtual time.
#pragma once

#include "WinTypes.h"

class PlatformClock {
public:
    virtual ~PlatformClock() = default;
    // Milliseconds since an arbitrary start.
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(DWORD milliseconds) = 0;
    // Wall-clock time in whole seconds since 1970 (the real clock's time());
    // the seconds of the random effects' seeds.
    virtual int64_t WallSeconds();
};

// The clock in force (the real monotonic clock unless replaced).
PlatformClock& CurrentClock();
// Replaces the clock for the whole process; null restores the real one.
// The caller keeps ownership and keeps the clock alive while it is in force.
void SetPlatformClock(PlatformClock* clock);

// A clock on which Sleep returns at once after advancing the time.
class VirtualClock : public PlatformClock {
public:
    uint64_t NowMs() override;
    void SleepMs(DWORD milliseconds) override;
    void Advance(uint64_t milliseconds);
    // The virtual milliseconds in whole seconds.
    int64_t WallSeconds() override;

private:
    uint64_t m_nowMs = 0;
};

void Sleep(DWORD milliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD timeGetTime();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
