/*
 * Compares four edges to tell whether one rectangle lies in another; null gives FALSE.
 */
#include "RegionManager.h"

BOOL IsRectInsideRect(const RECT* inner, const RECT* outer)
{
    if (!inner || !outer)
        return FALSE;
    return inner->left >= outer->left && inner->right <= outer->right && inner->top >= outer->top &&
           inner->bottom <= outer->bottom;
}
