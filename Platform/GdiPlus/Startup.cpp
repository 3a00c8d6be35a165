/*
 * Hands out start-up tokens from a counter and keeps a count of users between startup and
 * shutdown; an output block, when given, is reset to its defaults.
 */
#include "Platform/GdiPlus/GdiPlus.h"

#include <atomic>

namespace Gdiplus {

namespace {
// Starts at 1 because shutdown ignores a zero token.
std::atomic<ULONG_PTR> g_nextToken{1};
std::atomic<int> g_users{0};
} // namespace

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    if (output)
        *output = GdiplusStartupOutput();
    *token = g_nextToken++;
    ++g_users;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    if (token && g_users > 0)
        --g_users;
}

} // namespace Gdiplus
