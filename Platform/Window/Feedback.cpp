/*
 * Accepts beeps silently and writes debug text to stderr, flushing immediately.
 */
#include "Platform/Window/Feedback.h"

#include <cstdio>

BOOL MessageBeep(UINT)
{
    return TRUE;
}

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}
