/*
 * Runs the Win32-style synchronisation, thread, class-library lock and interlocked calls against
 * real threads and real time. Many tests probe one object from the test thread and again from a
 * short-lived second thread, because ownership and exclusion only show between threads. Zero
 * timeouts ask for the state at once, short ones show that nothing happens, and long ones bound a
 * wait that should succeed. A zero-timeout wait still takes what it finds: it consumes an
 * auto-reset event or adds a level of mutex ownership, so the order of the checks matters. Results
 * from helper threads are read after a join, after a wait on the thread handle, or through an
 * atomic.
 */
#include "Platform/Kernel/WinSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Polls a condition for up to a second (the threads under test run freely).
template <class Condition>
bool Eventually(Condition condition)
{
    // 200 rounds of 5 ms make about one second; a true condition ends the loop early.
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    // One last look, so a condition that came true during the final sleep still counts.
    return condition();
}

} // namespace

TEST(WinSyncCriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));   // same thread again
    // Starts at the opposite of the expected result, so the check below fails unless the other
    // thread really stored its answer.
    bool otherGotIt = true;
    // The attempt has to come from another thread, since the owner would simply be let in again.
    // join() finishes the write to otherGotIt before it is read.
    std::thread([&] { otherGotIt = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(otherGotIt);
    // Two leaves balance the Enter and the successful TryEnter; after only one, the section would
    // still be owned and the next thread would be turned away.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    std::thread([&] {
        otherGotIt = TryEnterCriticalSection(&section);
        // Only the thread that entered may leave, so the release happens here, before the section
        // is deleted.
        if (otherGotIt)
            LeaveCriticalSection(&section);
    }).join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&section);
}

TEST(WinSyncEvent, WaitsTimeOutOnTheRealClock)
{
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    // Only the lower bound is checked, because a busy machine may wake the thread late but the
    // wait must not end early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));   // manual: stays set
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseHandle(event);
    // A closed handle has to be refused, not waited on. The error code is read straight
    // afterwards, before another call can replace it.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(WinSyncEvent, AutoResetWakesOneWaiterPerSetAndManualResetWakesAll)
{
    for (BOOL manual : {FALSE, TRUE}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        HANDLE event = CreateEventA(nullptr, manual, FALSE, nullptr);
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 3; ++i) {
            waiters.emplace_back([&] {
                // The 2000 ms limit lets the joins below finish even if a wake-up is lost; the
                // test then fails on the count instead of hanging.
                if (WaitForSingleObject(event, 2000) == WAIT_OBJECT_0)
                    ++woken;
            });
        }
        // Gives the waiters time to block first. A thread that starts late still works, because
        // the event stays set until a wait takes it.
        std::this_thread::sleep_for(20ms);
        SetEvent(event);
        if (manual) {
            EXPECT_TRUE(Eventually([&] { return woken == 3; }));
        } else {
            EXPECT_TRUE(Eventually([&] { return woken == 1; }));
            // Reaching 1 is not enough: the pause gives a second waiter, woken by mistake, time to
            // show up in the count.
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(woken, 1);
            EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));   // consumed
            // Each further set waits until the previous one was taken. Two sets in a row on an
            // auto-reset event merge into one signal, and one waiter would then be left to time
            // out.
            SetEvent(event);
            EXPECT_TRUE(Eventually([&] { return woken == 2; }));
            SetEvent(event);
            EXPECT_TRUE(Eventually([&] { return woken == 3; }));
        }
        // The waiters use event and woken by reference, so they must end before the handle is
        // closed and the locals go away.
        for (auto& waiter : waiters)
            waiter.join();
        CloseHandle(event);
    }
}

TEST(WinSyncWait, AnyGivesTheFirstSignalledIndexAndAllTakesEveryObjectAtOnce)
{
    HANDLE events[3] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr),
                        CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    // Event 2 is set before event 1, so getting index 1 first shows that the lowest index wins,
    // not the earliest signal. That wait consumes event 1, which leaves index 2 for the next one.
    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 2));
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 10), static_cast<DWORD>(WAIT_TIMEOUT));

    // Wait-all takes nothing until all are set, then consumes all of them.
    SetEvent(events[0]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 10), static_cast<DWORD>(WAIT_TIMEOUT));
    // Shows that the timed-out wait-all left event 0 set. This wait consumes it, which is why it
    // is set again before the next wait-all.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), static_cast<DWORD>(WAIT_OBJECT_0));   // still set
    SetEvent(events[0]);
    // The last event is set while the main thread is already waiting, so the wait-all has to wake
    // up and complete, not just succeed on entry.
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        SetEvent(events[2]);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    setter.join();
    // A wait for any of the three times out, so the wait-all consumed every one of them.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // The same handle twice in a wait-all, and a count of zero, are refused as errors instead of
    // timing out.
    HANDLE twice[2] = {events[0], events[0]};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, events, FALSE, 0), WAIT_FAILED);
    for (HANDLE event : events)
        CloseHandle(event);
}

TEST(WinSyncMutex, IsRecursiveAndOnlyTheOwnerReleases)
{
    // Created as owned, which counts as one level; the wait below adds a second. Two releases
    // therefore succeed and the third fails with ERROR_NOT_OWNER.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD otherWait = 0;
    BOOL otherRelease = TRUE;
    std::thread([&] {
        otherWait = WaitForSingleObject(mutex, 10);
        // This release comes from a thread that never got the mutex. It must fail and leave the
        // owner's count alone, or the second release below would fail.
        otherRelease = ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(otherWait, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(otherRelease);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    std::thread([&] {
        otherWait = WaitForSingleObject(mutex, 10);
        ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(otherWait, static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(mutex);
}

TEST(WinSyncMutex, NamedMutexIsSharedByName)
{
    HANDLE first = CreateMutexA(nullptr, TRUE, "WinSyncTest.Shared");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = nullptr;
    DWORD secondError = 0, secondWait = 0;
    // A second thread is needed here, because the owner's own wait would succeed recursively and
    // hide that both handles reach the same mutex.
    std::thread([&] {
        second = CreateMutexA(nullptr, TRUE, "WinSyncTest.Shared");   // initial owner ignored
        secondError = GetLastError();
        secondWait = WaitForSingleObject(second, 10);
    }).join();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(secondError, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(secondWait, static_cast<DWORD>(WAIT_TIMEOUT));   // the first handle's owner holds it

    HANDLE opened = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "WinSyncTest.Shared");
    EXPECT_NE(opened, nullptr);
    // Names are shared between kinds of object, so an event cannot take a name that a mutex holds.
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "WinSyncTest.Shared"), nullptr);   // another kind
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    ReleaseMutex(first);
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(opened);
    // All handles closed: the name is free again.
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "WinSyncTest.Shared"), nullptr);
}

TEST(WinSyncMutex, AbandonedWhenTheOwnerEnds)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    // The thread takes the mutex and ends without releasing it.
    std::thread([&] { WaitForSingleObject(mutex, INFINITE); }).join();
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));   // owned now, plainly
    // WAIT_ABANDONED also grants ownership, so together with the following wait there are two
    // levels to release.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(WinSyncSemaphore, CountsDownAndRefusesReleasePastTheMaximum)
{
    // Starts at 2 with a maximum of 3: two waits bring it to 0 and the third times out.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 2, 3, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    LONG previous = -1;
    // Going from 0 to 3 lands exactly on the maximum, and previous receives the count before the
    // release. One more would make 4 and is refused.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    CloseHandle(semaphore);
}

namespace {

// Thread body that blocks on the event passed as its parameter. An unset event keeps the thread
// alive for as long as the test needs; a set one lets it finish as soon as it runs.
DWORD WINAPI WaitThenReturn(LPVOID parameter)
{
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 42;
}

// Stores the id the thread sees for itself, to be compared with the id reported to the creator.
// The caller's variable must stay alive until the thread has ended.
unsigned __stdcall ReturnThreadId(void* parameter)
{
    *static_cast<DWORD*>(parameter) = GetCurrentThreadId();
    return 7;
}

UINT CountAndReturn(LPVOID parameter)
{
    ++*static_cast<std::atomic<int>*>(parameter);
    return 9;
}

} // namespace

TEST(WinSyncThread, ExitCodeAndHandleOutliveTheThread)
{
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitThenReturn, go, 0, &threadId);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(threadId, 0u);
    EXPECT_NE(threadId, GetCurrentThreadId());
    EXPECT_EQ(GetThreadId(thread), threadId);
    DWORD code = 0;
    // No race here: the thread cannot have ended while go is unset, so STILL_ACTIVE is certain.
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 10), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(thread, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_OBJECT_0));   // stays signalled
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
    CloseHandle(go);
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

TEST(WinSyncThread, SuspendedThreadRunsOnlyAfterResume)
{
    // The event is already set, so only the suspension can keep the thread from finishing during
    // the 20 ms wait.
    HANDLE go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE thread = CreateThread(nullptr, 64 * 1024, WaitThenReturn, go, CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    // ResumeThread returns the suspend count from before the call: 1 for the thread created
    // suspended, and 0 further down once it is no longer suspended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(WinSyncThread, RunTimeThreadStartUp)
{
    DWORD seenId = 0;
    unsigned threadId = 0;
    auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ReturnThreadId, &seenId, 0, &threadId));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(seenId, threadId);
    CloseHandle(thread);

    // _beginthread's handle closes itself when the thread ends.
    static std::atomic<int> runs;
    // A static can be used without a capture, which the lambda must not have if it is to convert
    // to a plain function pointer. It is reset because it keeps its value when the test is
    // repeated in one process.
    runs = 0;
    uintptr_t value = _beginthread([](void*) { ++runs; }, 0, nullptr);
    ASSERT_NE(value, static_cast<uintptr_t>(-1));
    // WAIT_FAILED means that the handle has closed itself, so the thread body is done and runs can
    // be checked.
    EXPECT_TRUE(Eventually([&] { return WaitForSingleObject(reinterpret_cast<HANDLE>(value), 0) == WAIT_FAILED; }));
    EXPECT_EQ(runs, 1);
}

TEST(WinSyncThread, AfxBeginThreadWorkerForms)
{
    std::atomic<int> runs{0};
    // Created suspended so that m_bAutoDelete can be cleared before the worker runs; otherwise the
    // object could delete itself while the test still uses it.
    CWinThread* kept = AfxBeginThread(CountAndReturn, &runs, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(kept, nullptr);
    kept->m_bAutoDelete = FALSE;
    EXPECT_EQ(kept->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(runs, 0);
    kept->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(kept->m_hThread, 2000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(*kept, &code));
    EXPECT_EQ(code, 9u);
    // With auto-delete off the test owns the object, and deletes it only after the thread has
    // ended.
    delete kept;

    // The default form deletes itself when done.
    ASSERT_NE(AfxBeginThread(CountAndReturn, &runs), nullptr);
    // Waiting for the count also keeps runs, a local, alive until the worker has used it. The 2 is
    // one run from each form.
    EXPECT_TRUE(Eventually([&] { return runs == 2; }));
}

TEST(WinSyncClassLibrary, SingleLockHoldsItsObjectForItsScope)
{
    CMutex mutex;
    CCriticalSection section;
    for (CSyncObject* object : std::vector<CSyncObject*>{&mutex, &section}) {
        {
            // TRUE locks in the constructor; the end of the block releases the object again, which
            // the second thread below confirms.
            CSingleLock lock(object, TRUE);
            EXPECT_TRUE(lock.IsLocked());
            bool otherLocked = true;
            std::thread([&] {
                // A Windows critical section has no timed wait, so it is probed with a try-enter.
                // A blocking attempt would never return, since the holder is waiting in join().
                if (object == &mutex) {
                    otherLocked = CSingleLock(object).Lock(10);
                } else {
                    otherLocked = TryEnterCriticalSection(section);
                }
            }).join();
            EXPECT_FALSE(otherLocked);
        }
        bool otherLocked = false;
        std::thread([&] {
            CSingleLock lock(object);
            otherLocked = lock.Lock(1000);
        }).join();
        EXPECT_TRUE(otherLocked);
    }

    // Starts unset and is manual-reset. The failed Lock must leave IsLocked() false, and Unlock()
    // must clear the locked state although an event has no owner.
    CEvent event(FALSE, TRUE);
    CSingleLock waitForEvent(&event);
    EXPECT_FALSE(waitForEvent.Lock(10));
    EXPECT_FALSE(waitForEvent.IsLocked());
    event.SetEvent();
    EXPECT_TRUE(waitForEvent.Lock(0));
    EXPECT_TRUE(waitForEvent.Unlock());
    EXPECT_FALSE(waitForEvent.IsLocked());
}

TEST(WinSyncInterlocked, OperationsAreAtomicAndReturnWindowsValues)
{
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    // Each pass adds 2 and takes away 1, so 4 threads of 10000 passes give 40000; a lost update
    // would change the sum.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                InterlockedIncrement(&counter);
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
    EXPECT_EQ(InterlockedIncrement(&counter), 40001);        // the new value
    EXPECT_EQ(InterlockedExchange(&counter, 5), 40001);      // the old value
    EXPECT_EQ(InterlockedExchangeAdd(&counter, 3), 5);       // the old value
    // The counter is 5 + 3 = 8 and the comparand is 7, so nothing is stored. The next call
    // compares with 8 and stores 1; both return the old 8.
    EXPECT_EQ(InterlockedCompareExchange(&counter, 1, 7), 8);   // no match: unchanged
    EXPECT_EQ(counter, 8);
    EXPECT_EQ(InterlockedCompareExchange(&counter, 1, 8), 8);
    EXPECT_EQ(counter, 1);
}
