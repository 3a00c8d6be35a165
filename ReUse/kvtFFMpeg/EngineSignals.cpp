/*
 * Catches SIGINT and SIGTERM while a CSignalScope exists and keeps the last signal and a running
 * count in atomics, which the handler writes and the query functions read without the lock. The
 * mutex guards only the user count and the saved handlers.
 */
#include "EngineSignals.h"

#include "FFMpeg.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace {

std::atomic<int> g_receivedSignal{0};
std::atomic<int> g_signalCount{0};
std::mutex g_scopeLock;
int g_scopeUsers = 0;
struct sigaction g_previousInt;
struct sigaction g_previousTerm;

void RestorePreviousHandlers()
{
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
}

void TerminationSignalHandler(int signal)
{
    g_receivedSignal.store(signal);
    // The signal is blocked while its handler runs, so the raised one is delivered on return, to
    // the restored handling.
    if (g_signalCount.fetch_add(1) + 1 >= 4) {
        RestorePreviousHandlers();
        raise(signal);
    }
}

} // namespace

CSignalScope::CSignalScope()
{
    std::lock_guard<std::mutex> guard(g_scopeLock);
    // Saving again for a nested scope would record this handler as the previous one.
    if (g_scopeUsers++ == 0) {
        struct sigaction action {};
        action.sa_handler = TerminationSignalHandler;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &g_previousInt);
        sigaction(SIGTERM, &action, &g_previousTerm);
    }
}

CSignalScope::~CSignalScope()
{
    std::lock_guard<std::mutex> guard(g_scopeLock);
    if (--g_scopeUsers == 0) {
        RestorePreviousHandlers();
        // The signals stopped the runs they arrived during; later runs start clean.
        g_receivedSignal.store(0);
        g_signalCount.store(0);
    }
}

int ReceivedSignal()
{
    return g_receivedSignal.load();
}

int ReceivedSignalCount()
{
    return g_signalCount.load();
}

int DecodeInterruptCallback(void*)
{
    // The first signal lets blocking library calls finish; from the second on, they are told to
    // abort.
    return g_signalCount.load() > 1 ? 1 : 0;
}
