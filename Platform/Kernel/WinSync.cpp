/*
 * Implements Win32-style waitable objects, critical sections, threads and atomics on pthreads and
 * the C++ library, with the class library's wrappers on top. Events, mutexes, semaphores and
 * threads derive from WaitableObject, and one process-wide state lock guards their signal state
 * and waiter lists. A handle is looked up to a shared object; a wait tests and takes objects under
 * that lock, else sleeps on its own condition variable until a state change wakes it to try again.
 * Where the names lock and the state lock are both held, the names lock is taken first. New
 * threads start suspended, so their creator can finish its bookkeeping before the body runs.
 */
#include "WinSync.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Never destroyed: threads may still wait or exit during static destruction.
std::mutex& StateMutex()
{
    // The static pointer is set up once, on first use, even when several threads arrive together.
    static auto* mutex = new std::mutex;
    return *mutex;
}

} // namespace

// Holds the state lock for the lifetime of the object. The mutex is not recursive, so a thread
// that already holds it must not create another one or call a function here that locks it, such as
// SetEvent.
WaitableStateLock::WaitableStateLock() { StateMutex().lock(); }
WaitableStateLock::~WaitableStateLock() { StateMutex().unlock(); }

// The caller must hold the state lock, which guards m_waiters. Each condition variable belongs to
// one waiting thread, so notify_one is enough. Every waiter is woken even if only one can succeed:
// the rest find the object taken when they retry and go back to sleep.
void WaitableObject::WakeWaiters()
{
    for (std::condition_variable* waiter : m_waiters)
        waiter->notify_one();
}

// ---- Critical sections ----

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // A critical section may be entered again by the thread that holds it; a mutex of the default
    // type could deadlock there. Each successful enter needs its own leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

// The spin count is ignored, and the result is TRUE in every case.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD)
{
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(&section->mutex); }
// Also succeeds when the calling thread is already inside, adding one nesting level that needs its
// own LeaveCriticalSection.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return pthread_mutex_trylock(&section->mutex) == 0; }
void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(&section->mutex); }
void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->mutex); }

// ---- Events, mutexes, semaphores ----

namespace {

// An event stays signaled until it is reset or, if it is not manual-reset, until one wait takes
// it. With three threads waiting, setting a manual-reset event lets all three through if it is not
// reset first; an auto-reset one lets a single thread through.
class EventObject : public WaitableObject {
public:
    EventObject(bool manualReset, bool signaled) : m_manualReset(manualReset), m_signaled(signaled) {}
    bool IsSignaledFor(DWORD) const override { return m_signaled; }
    // The result tells whether the object was abandoned by its previous owner, which cannot happen
    // to an event. Called only after IsSignaledFor has returned true under the same hold of the
    // state lock.
    bool Acquire(DWORD) override
    {
        if (!m_manualReset)
            m_signaled = false;
        return false;
    }
    void Set(bool signaled)
    {
        m_signaled = signaled;
        if (signaled)
            WakeWaiters();
    }

private:
    bool m_manualReset;
    bool m_signaled;
};

class MutexObject;

// The mutexes a thread owns, abandoned when the thread ends.
struct OwnedMutexes {
    // Weak references, so a mutex whose last handle is closed can go away while still on a
    // thread's list.
    std::vector<std::weak_ptr<MutexObject>> list;
    ~OwnedMutexes();
};
thread_local OwnedMutexes t_ownedMutexes;

// A recursive mutex owned by thread id, where owner 0 means free. Objects must be held by a
// shared_ptr, since Acquire calls weak_from_this. Acquire and Release edit the calling thread's
// own list, so threadId must be the caller's id.
class MutexObject : public WaitableObject, public std::enable_shared_from_this<MutexObject> {
public:
    bool IsSignaledFor(DWORD threadId) const override { return m_owner == 0 || m_owner == threadId; }
    bool Acquire(DWORD threadId) override
    {
        // Nested acquisition only counts up and adds no second list entry. Two acquisitions need
        // two releases: the count goes 1, 2, 1, 0, and only the last step frees the mutex.
        if (m_owner == threadId) {
            ++m_recursion;
            return false;
        }
        m_owner = threadId;
        m_recursion = 1;
        t_ownedMutexes.list.push_back(weak_from_this());
        // The abandoned mark is reported to the first thread that takes the mutex after its owner
        // ended, then cleared, so later owners see a normal acquisition.
        bool abandoned = m_abandoned;
        m_abandoned = false;
        return abandoned;
    }
    bool Release(DWORD threadId)
    {
        if (m_owner != threadId || m_recursion == 0)
            return false;
        if (--m_recursion == 0) {
            m_owner = 0;
            auto& list = t_ownedMutexes.list;
            // Removes this mutex from the thread's list and, in the same pass, entries whose mutex
            // no longer exists. If the entry stayed, a later acquisition would add a duplicate.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [this](const std::weak_ptr<MutexObject>& owned) {
                                          auto held = owned.lock();
                                          return !held || held.get() == this;
                                      }),
                       list.end());
            WakeWaiters();
        }
        return true;
    }
    // Frees the mutex whatever its recursion count. It leaves t_ownedMutexes alone because
    // AbandonOwnedMutexes is iterating over that list when it calls this.
    void Abandon(DWORD threadId)
    {
        if (m_owner != threadId)
            return;
        m_owner = 0;
        m_recursion = 0;
        m_abandoned = true;
        WakeWaiters();
    }

private:
    DWORD m_owner = 0;
    int m_recursion = 0;
    bool m_abandoned = false;
};

// Must run on the ending thread, as both the list and the id are its own. The list is empty
// afterwards, so the second call, from the thread_local destructor, returns at once without taking
// the state lock.
void AbandonOwnedMutexes()
{
    if (t_ownedMutexes.list.empty())
        return;
    DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> guard(StateMutex());
    for (auto& owned : t_ownedMutexes.list) {
        if (auto mutex = owned.lock())
            mutex->Abandon(self);
    }
    t_ownedMutexes.list.clear();
}

// Covers threads that were not started through ThreadMain. Defined here because MutexObject is
// incomplete where OwnedMutexes is declared.
OwnedMutexes::~OwnedMutexes() { AbandonOwnedMutexes(); }

class SemaphoreObject : public WaitableObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}
    bool IsSignaledFor(DWORD) const override { return m_count > 0; }
    bool Acquire(DWORD) override
    {
        // Cannot go below zero, because a wait takes the semaphore only after seeing a positive
        // count under the same lock.
        --m_count;
        return false;
    }
    bool Release(LONG count, LONG* previous)
    {
        // Comparing with the room left avoids the overflow that m_count + count could cause. With
        // a maximum of 5 and a count of 3, releasing 2 succeeds, while releasing 3 fails and
        // changes neither the count nor *previous.
        if (count <= 0 || count > m_maximum - m_count)
            return false;
        if (previous)
            *previous = m_count;
        m_count += count;
        WakeWaiters();
        return true;
    }

private:
    LONG m_count;
    LONG m_maximum;
};

// Names of events, mutexes and semaphores, shared within the process.
std::mutex& NamesMutex()
{
    // Kept apart from the state lock, since CreateNamed takes the state lock while holding this
    // one. Taking them in the opposite order elsewhere could deadlock.
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<std::string, std::weak_ptr<WaitableObject>>& Names()
{
    static auto* names = new std::map<std::string, std::weak_ptr<WaitableObject>>;
    return *names;
}

// Creates an object, or opens the one of that name (ERROR_ALREADY_EXISTS).
// `setUp` runs on a newly made object, under the state lock.
template <class T>
HANDLE CreateNamed(LPCSTR name, const std::function<std::shared_ptr<T>()>& make,
                   const std::function<void(T&)>& setUp = nullptr)
{
    // The names lock is held until a new object is set up, so no one opens
    // it by name before its creator owns it.
    std::unique_lock<std::mutex> namesLock(NamesMutex(), std::defer_lock);
    std::shared_ptr<T> object;
    // A null or empty name makes an unnamed object: the names lock is not taken and nothing is
    // added to the map.
    if (name && *name) {
        namesLock.lock();
        auto& names = Names();
        // The map holds weak references, so entries outlive their objects. They must be dropped
        // before the emplace below, which would leave an existing key's dead entry in place.
        std::erase_if(names, [](const auto& entry) { return entry.second.expired(); });
        auto found = names.find(name);
        if (found != names.end()) {
            // Events, mutexes and semaphores share one set of names, so a name already used by
            // another type fails here. An object that is found keeps its state: neither make nor
            // setUp runs, so a caller asking for initial ownership does not get it.
            object = std::dynamic_pointer_cast<T>(found->second.lock());
            if (!object) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            HANDLE handle = RegisterKernelObject(object);
            // Set after registration so that this is the error the caller sees. The handle is
            // valid as well; the error code is how a caller tells opening from creating.
            SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    object = make();
    if (setUp) {
        std::lock_guard<std::mutex> guard(StateMutex());
        setUp(*object);
    }
    if (namesLock.owns_lock())
        Names().emplace(name, object);
    HANDLE handle = RegisterKernelObject(object);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

template <class T>
HANDLE OpenNamed(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<WaitableObject> found;
    {
        // The names lock covers only the lookup; the shared_ptr then keeps the object alive until
        // it is registered. An entry whose object is gone yields null and is reported as not
        // found.
        std::lock_guard<std::mutex> guard(NamesMutex());
        auto entry = Names().find(name);
        if (entry != Names().end())
            found = entry->second.lock();
    }
    if (!found) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    auto object = std::dynamic_pointer_cast<T>(found);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return RegisterKernelObject(object);
}

// Gives null and sets ERROR_INVALID_HANDLE when the handle does not lead to an object of type T.
// The returned reference keeps the object alive while the caller works on it, even if the handle
// is closed meanwhile.
template <class T>
std::shared_ptr<T> LookupOrFail(HANDLE handle)
{
    auto object = LookupKernelObjectAs<T>(handle);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

} // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    return CreateNamed<EventObject>(name, [&] { return std::make_shared<EventObject>(manualReset, initialState); });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) { return OpenNamed<EventObject>(name); }

BOOL SetEvent(HANDLE event)
{
    auto object = LookupOrFail<EventObject>(event);
    if (!object)
        return FALSE;
    std::lock_guard<std::mutex> guard(StateMutex());
    object->Set(true);
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = LookupOrFail<EventObject>(event);
    if (!object)
        return FALSE;
    std::lock_guard<std::mutex> guard(StateMutex());
    object->Set(false);
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    DWORD self = GetCurrentThreadId();
    std::function<void(MutexObject&)> setUp;
    // The mutex is taken on the creating thread, so it lands on that thread's list, and before its
    // name is published.
    if (initialOwner)
        setUp = [self](MutexObject& mutex) { mutex.Acquire(self); };
    return CreateNamed<MutexObject>(name, [] { return std::make_shared<MutexObject>(); }, setUp);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) { return OpenNamed<MutexObject>(name); }

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = LookupOrFail<MutexObject>(mutex);
    if (!object)
        return FALSE;
    std::lock_guard<std::mutex> guard(StateMutex());
    if (!object->Release(GetCurrentThreadId())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateNamed<SemaphoreObject>(
        name, [&] { return std::make_shared<SemaphoreObject>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount)
{
    auto object = LookupOrFail<SemaphoreObject>(semaphore);
    if (!object)
        return FALSE;
    std::lock_guard<std::mutex> guard(StateMutex());
    if (!object->Release(releaseCount, previousCount)) {
        // Release fails for two reasons, told apart here: a count that is not positive, or one
        // that would pass the maximum.
        SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}

// ---- Waiting ----

// Puts a waiting thread's condition variable on the lists of its objects
// for the duration of a wait (with the state lock held).
class WaitRegistration {
public:
    // Keeps references only, so the object list and the condition variable must outlive the
    // registration.
    WaitRegistration(const std::vector<std::shared_ptr<WaitableObject>>& objects, std::condition_variable& waiter)
        : m_objects(objects), m_waiter(waiter)
    {
        for (auto& object : m_objects)
            object->m_waiters.push_back(&m_waiter);
    }
    ~WaitRegistration()
    {
        for (auto& object : m_objects) {
            auto& list = object->m_waiters;
            // Removes every entry for this waiter at once. A wait for any one object may list the
            // same object twice, which registers it twice; the second pass then finds nothing to
            // remove.
            list.erase(std::remove(list.begin(), list.end(), &m_waiter), list.end());
        }
    }
    WaitRegistration(const WaitRegistration&) = delete;
    WaitRegistration& operator=(const WaitRegistration&) = delete;

private:
    const std::vector<std::shared_ptr<WaitableObject>>& m_objects;
    std::condition_variable& m_waiter;
};

namespace {

// Tries to satisfy the wait now; WAIT_TIMEOUT when it cannot.
DWORD TryTakeObjects(const std::vector<std::shared_ptr<WaitableObject>>& objects, bool waitAll, DWORD self)
{
    if (!waitAll) {
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->IsSignaledFor(self))
                return (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
        }
        return WAIT_TIMEOUT;
    }
    // All objects are tested before the first is taken, so a wait that cannot finish leaves every
    // object as it was.
    for (auto& object : objects) {
        if (!object->IsSignaledFor(self))
            return WAIT_TIMEOUT;
    }
    DWORD result = WAIT_OBJECT_0;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Acquire must stand first in the condition: each object has to be taken even after an
        // abandoned one was found. The index reported is that of the first abandoned mutex.
        if (objects[i]->Acquire(self) && result == WAIT_OBJECT_0)
            result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return result;
}

} // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<WaitableObject>> objects;
    bool polled = false;
    for (DWORD i = 0; i < count; ++i) {
        // The shared references keep the objects alive for the whole wait, even if another thread
        // closes the handles.
        auto object = LookupKernelObjectAs<WaitableObject>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        polled = polled || object->NeedsPolling();
        objects.push_back(std::move(object));
    }
    // With a duplicate, the test would pass once for each entry but the object would be taken
    // twice: a semaphore with count 1 listed twice would end at -1.
    if (waitAll) {
        for (size_t i = 0; i < objects.size(); ++i) {
            for (size_t j = i + 1; j < objects.size(); ++j) {
                if (objects[i] == objects[j]) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
            }
        }
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const auto pollInterval = std::chrono::milliseconds(10);
    const DWORD self = GetCurrentThreadId();

    std::unique_lock<std::mutex> lock(StateMutex());
    DWORD result = TryTakeObjects(objects, waitAll, self);
    // A timeout of 0 only tests the objects and never sleeps.
    if (result != WAIT_TIMEOUT || milliseconds == 0)
        return result;
    std::condition_variable waiter;
    // Declared after the lock and the condition variable, so it is destroyed first: the waiter
    // leaves the objects' lists while the state lock is still held and before the condition
    // variable is gone.
    WaitRegistration registration(objects, waiter);
    for (;;) {
        // INFINITE needs its own branch, since taken as a number of milliseconds it would run out.
        // Objects that need polling are tested again every 10 ms, without relying on a wake-up.
        if (milliseconds == INFINITE) {
            if (polled)
                waiter.wait_for(lock, pollInterval);
            else
                waiter.wait(lock);
        } else {
            auto now = Clock::now();
            if (now >= deadline)
                return WAIT_TIMEOUT;
            // With polling and a 25 ms timeout, the sleeps end at about 10, 20 and 25 ms. The
            // objects are tried once more after the last sleep, before the deadline check returns
            // WAIT_TIMEOUT.
            waiter.wait_until(lock, polled ? std::min(deadline, now + pollInterval) : deadline);
        }
        result = TryTakeObjects(objects, waitAll, self);
        if (result != WAIT_TIMEOUT)
            return result;
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

// ---- Threads ----

namespace {

// The state shared by a thread, its creator and its handles. It is signaled once the body has
// returned, and stays so, since the default result of a wait takes nothing from it here.
class ThreadObject : public WaitableObject {
public:
    bool IsSignaledFor(DWORD) const override { return done; }

    std::function<DWORD()> body;
    DWORD threadId = 0;          // published by the thread as it starts
    DWORD suspendCount = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    // A handle the thread closes itself as it ends; null when the caller is to close it.
    HANDLE closeWhenDone = nullptr;
    std::condition_variable started;   // threadId set or suspension lifted
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;

    void Finish(DWORD code)
    {
        exitCode = code;
        done = true;
        WakeWaiters();
    }
};

// Nice values run the other way from priorities: priority 1 gives -5, 2 gives -10 and -2 gives 10.
// The idle and time-critical levels go to the ends of the range, 19 and -20.
int NiceValueOf(int priority)
{
    if (priority <= THREAD_PRIORITY_IDLE)
        return 19;
    if (priority >= THREAD_PRIORITY_TIME_CRITICAL)
        return -20;
    return -5 * std::clamp(priority, -2, 2);
}

// Best effort: raising a thread's priority needs rights the process may
// lack; the value asked for is kept either way.
void ApplyPriority(DWORD threadId, int priority)
{
    // On Linux the nice value belongs to a single thread, so PRIO_PROCESS with a thread id changes
    // only that thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), NiceValueOf(priority));
}

void* ThreadMain(void* argument)
{
    auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(argument);
    // The holder carries a counted reference through pthread_create's single pointer. From here on
    // this thread owns it, so the object lives until the thread ends even if all handles are
    // closed.
    std::shared_ptr<ThreadObject> thread = std::move(*holder);
    delete holder;
    {
        std::unique_lock<std::mutex> lock(StateMutex());
        thread->threadId = GetCurrentThreadId();
        // Two waits share this condition variable: the creator's for the id, and this thread's for
        // the suspend count to reach 0. Each tests its own predicate, so a wake-up meant for the
        // other does no harm.
        thread->started.notify_all();
        thread->started.wait(lock, [&] { return thread->suspendCount == 0; });
    }
    if (thread->priority != THREAD_PRIORITY_NORMAL)
        ApplyPriority(thread->threadId, thread->priority);
    DWORD code = thread->body();
    // Releases what the body captured now, as open handles may keep the object long after the
    // thread has ended.
    thread->body = nullptr;
    // Done before Finish, so that whoever waits for this thread finds its mutexes already
    // abandoned when the wait returns.
    AbandonOwnedMutexes();
    HANDLE closeWhenDone;
    {
        std::lock_guard<std::mutex> guard(StateMutex());
        thread->Finish(code);
        closeWhenDone = thread->closeWhenDone;
    }
    if (closeWhenDone)
        CloseHandle(closeWhenDone);
    return nullptr;
}

// Starts a detached thread held at its start until ResumeThread, and
// registers its handle. Null on failure.
HANDLE StartSuspendedThread(SIZE_T stackSize, std::function<DWORD()> body, DWORD* threadId,
                            std::shared_ptr<ThreadObject>* objectOut = nullptr)
{
    auto thread = std::make_shared<ThreadObject>();
    thread->body = std::move(body);
    thread->suspendCount = 1;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins these threads; waiting on the handle takes the place of joining.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0) {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
        // Rounds up to whole pages: with 4096-byte pages, 20000 bytes become 5 pages, or 20480. A
        // request of 0 leaves the system's default size.
        pthread_attr_setstacksize(&attributes, (size + page - 1) / page * page);
    }
    auto* holder = new std::shared_ptr<ThreadObject>(thread);
    pthread_t id;
    int error = pthread_create(&id, &attributes, ThreadMain, holder);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        // The thread never started, so the holder is still owned here.
        delete holder;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(StateMutex());
        // Waits for the thread to publish its id, so that every caller gets a valid id before the
        // body can run.
        thread->started.wait(lock, [&] { return thread->threadId != 0; });
    }
    if (threadId)
        *threadId = thread->threadId;
    if (objectOut)
        *objectOut = thread;
    return RegisterKernelObject(thread);
}

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = StartSuspendedThread(stackSize, [start, parameter] { return start(parameter); }, threadId);
    if (handle && !(creationFlags & CREATE_SUSPENDED))
        ResumeThread(handle);
    return handle;
}

DWORD ResumeThread(HANDLE thread)
{
    auto object = LookupOrFail<ThreadObject>(thread);
    if (!object)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> guard(StateMutex());
    DWORD previous = object->suspendCount;
    // The test for zero keeps the unsigned count from wrapping. A result of 1 means this call let
    // the thread run; 0 means it was not suspended.
    if (previous > 0 && --object->suspendCount == 0)
        object->started.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto object = LookupOrFail<ThreadObject>(thread);
    if (!object || !exitCode)
        return FALSE;
    std::lock_guard<std::mutex> guard(StateMutex());
    *exitCode = object->exitCode;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    bool known = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
                 priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
    if (!known) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = LookupOrFail<ThreadObject>(thread);
    if (!object)
        return FALSE;
    DWORD threadId;
    bool running;
    {
        std::lock_guard<std::mutex> guard(StateMutex());
        object->priority = priority;
        threadId = object->threadId;
        running = object->suspendCount == 0 && !object->done;
    }
    // A thread still held at its start is skipped: ThreadMain applies the stored priority itself
    // when it is let go.
    if (running)
        ApplyPriority(threadId, priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto object = LookupOrFail<ThreadObject>(thread);
    if (!object)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(StateMutex());
    return object->priority;
}

DWORD GetThreadId(HANDLE thread)
{
    auto object = LookupOrFail<ThreadObject>(thread);
    return object ? object->threadId : 0;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// The thread closes its own handle when it ends, so the caller must not close the returned one or
// count on it after that. Failure is -1 here, but 0 in _beginthreadex, whose handle the caller
// closes.
uintptr_t _beginthread(void(__cdecl* start)(void*), unsigned stackSize, void* argument)
{
    if (!start)
        return static_cast<uintptr_t>(-1);
    std::shared_ptr<ThreadObject> object;
    HANDLE handle = StartSuspendedThread(
        stackSize, [start, argument] { start(argument); return DWORD(0); }, nullptr, &object);
    if (!handle)
        return static_cast<uintptr_t>(-1);
    {
        std::lock_guard<std::mutex> guard(StateMutex());
        // Set before ResumeThread; a thread already running could finish before the handle was
        // stored and leave it open.
        object->closeWhenDone = handle;
    }
    ResumeThread(handle);
    return reinterpret_cast<uintptr_t>(handle);
}

uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned(__stdcall* start)(void*), void* argument,
                         unsigned initFlags, unsigned* threadId)
{
    if (!start)
        return 0;
    DWORD id = 0;
    HANDLE handle = StartSuspendedThread(
        stackSize, [start, argument] { return static_cast<DWORD>(start(argument)); }, &id);
    if (!handle)
        return 0;
    if (threadId)
        *threadId = id;
    if (!(initFlags & CREATE_SUSPENDED))
        ResumeThread(handle);
    return reinterpret_cast<uintptr_t>(handle);
}

// ---- Interlocked operations ----

LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value from before the addition, unlike InterlockedIncrement: adding 5 to 10 returns
// 10 and leaves 15.
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand)
{
    // On a mismatch the builtin writes the current value into comparand; on a match comparand
    // already equals it. Either way the old value is returned: for comparand 5 and exchange 9, a
    // destination of 5 becomes 9 and 5 is returned, while a destination of 7 stays and 7 is
    // returned.
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// ---- The class library's synchronisation objects ----

CSyncObject::~CSyncObject()
{
    if (m_hObject)
        CloseHandle(m_hObject);
}

// An abandoned mutex is owned after the wait, so it counts as locked.
BOOL CSyncObject::Lock(DWORD timeout)
{
    DWORD result = WaitForSingleObject(m_hObject, timeout);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }
// The timeout is ignored: the call blocks until the section is free.
BOOL CCriticalSection::Lock(DWORD)
{
    EnterCriticalSection(&m_sect);
    return TRUE;
}
BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCTSTR name, LPSECURITY_ATTRIBUTES security)
{
    // The first constructor argument is the event's initial signaled state, and CreateEventA takes
    // it after manualReset, the reverse of the order here.
    m_hObject = CreateEventA(security, manualReset, initiallyOwn, name);
}
BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }

CMutex::CMutex(BOOL initiallyOwn, LPCTSTR name, LPSECURITY_ATTRIBUTES security)
{
    m_hObject = CreateMutexA(security, initiallyOwn, name);
}
BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCTSTR name, LPSECURITY_ATTRIBUTES security)
{
    m_hObject = CreateSemaphoreA(security, initialCount, maxCount, name);
}
BOOL CSemaphore::Unlock(LONG count, LONG* previousCount) { return ReleaseSemaphore(m_hObject, count, previousCount); }

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout)
{
    if (!m_pObject)
        return FALSE;
    // Locking again while already acquired does not reach the object, so one Unlock is enough
    // however often Lock was called.
    if (!m_bAcquired)
        m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // If the object refuses the release, the lock still counts as acquired and the result is
    // FALSE. Unlocking when nothing is held succeeds, so the destructor can call this in any
    // state.
    if (m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

// ---- Worker threads of the class library ----

CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES)
{
    if (!proc)
        return nullptr;
    auto* thread = new CWinThread;
    thread->m_pfnThreadProc = proc;
    thread->m_pThreadParams = parameter;
    DWORD threadId = 0;
    HANDLE handle = StartSuspendedThread(stackSize, [thread] {
        DWORD code = thread->m_pfnThreadProc(thread->m_pThreadParams);
        // With m_bAutoDelete set, the object is deleted on the new thread, and its destructor
        // closes the handle. The pointer returned to the caller is then good only until the
        // procedure returns; starting suspended gives time to change the flag.
        if (thread->m_bAutoDelete)
            delete thread;
        return code;
    }, &threadId);
    if (!handle) {
        delete thread;
        return nullptr;
    }
    // Stored while the thread is still suspended, so the procedure and the destructor see the
    // handle and id already set.
    thread->m_hThread = handle;
    thread->m_nThreadID = threadId;
    if (priority != THREAD_PRIORITY_NORMAL)
        ::SetThreadPriority(handle, priority);
    if (!(createFlags & CREATE_SUSPENDED))
        ::ResumeThread(handle);
    return thread;
}
