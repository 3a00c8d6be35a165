/*
 * Turns points about the centre of a frame: each point is reduced to its distance from the centre,
 * then placed again at that distance along one shared angle.
 */
#include "QorCalloutDrawing.h"

#include "Platform/Kernel/HeldInt.h"

#include <cmath>
#include <cstdlib>

void RotatePoints(const RECT* frame, POINT* points, int* count, int angle)
{
    if (!frame || !points || !count)
        return;
    LONG cx = frame->left + (frame->right - frame->left) / 2;
    LONG cy = frame->top + (frame->bottom - frame->top) / 2;
    double radians = static_cast<double>(angle);
    for (int i = 0; i < *count; ++i) {
        // Distances in single precision, as the shape code has always used.
        float dx = static_cast<float>(std::llabs(static_cast<long long>(points[i].x) - cx));
        float dy = static_cast<float>(std::llabs(static_cast<long long>(points[i].y) - cy));
        // Offsets of 3 and 4 give r = 5, so angle 0 puts the point 5 to the right of the centre.
        float r = std::sqrt(dx * dx + dy * dy);
        points[i].x = HeldInt<LONG>(std::cos(radians) * r + cx);
        points[i].y = HeldInt<LONG>(std::sin(radians) * r + cy);
    }
}
