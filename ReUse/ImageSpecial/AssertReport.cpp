/*
 * Counts a failed check before looking at the quiet flag, with both held in atomics so that
 * threads can report at the same time.
 */
#include "ReUse/ImageSpecial/AssertReport.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<unsigned long> g_reports{0};
std::atomic<bool> g_quiet{false};
}

void AfxAssertFailedLine(const char* file, int line)
{
    ++g_reports;
    if (g_quiet)
        return;
    std::fprintf(stderr, "%s(%d): assertion failed\n", file ? file : "?", line);
}

unsigned long AssertionReportCount() { return g_reports.load(); }

void SetAssertionReportsQuiet(bool quiet) { g_quiet = quiet; }
