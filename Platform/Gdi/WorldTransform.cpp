// The graphics mode and the world transform of a context: any invertible
// matrix in the advanced mode, set, combined and reset.
#include "Platform/Gdi/DeviceContext.h"

#include <cmath>

namespace {

// Keeps a context's graphics mode and world matrix in the state that LookupDC finds for a handle.
// Changes to the matrix go through AdvancedDC, so they fail outside GM_ADVANCED, and only a matrix
// that passes IsInvertible is stored; reading works in either mode. Compatible mode is refused
// until the matrix is the identity, so a caller resets it first. CombineTransform is plain
// arithmetic and touches no context.
constexpr XFORM kIdentity{1, 0, 0, 1, 0, 0};

bool IsIdentity(const XFORM& m)
{
    return m.eM11 == 1 && m.eM12 == 0 && m.eM21 == 0 && m.eM22 == 1 && m.eDx == 0 && m.eDy == 0;
}

// A matrix the context can map with and map back: finite and not singular.
bool IsInvertible(const XFORM& m)
{
    // Doubles keep float products from overflowing or vanishing: 1e-30 * 1e-30 would be 0 as a
    // float. An infinite or NaN factor makes det non-finite, so only the offsets need their own
    // check.
    const double det = double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21;
    return std::isfinite(det) && det != 0 && std::isfinite(m.eDx) && std::isfinite(m.eDy);
}

// The transform that applies `a`, then `b`.
XFORM Combine(const XFORM& a, const XFORM& b)
{
    // Points are row vectors, so order matters: doubling then moving by 10 takes x = 3 to 16, the
    // reverse takes it to 26.
    return XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21,
                 a.eM11 * b.eM12 + a.eM12 * b.eM22,
                 a.eM21 * b.eM11 + a.eM22 * b.eM21,
                 a.eM21 * b.eM12 + a.eM22 * b.eM22,
                 a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx,
                 a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

// The context of an advanced-mode handle, or null.
std::shared_ptr<DeviceContext> AdvancedDC(HDC handle)
{
    auto dc = LookupDC(handle);
    return dc && dc->state.graphicsMode == GM_ADVANCED ? dc : nullptr;
}

} // namespace

int SetGraphicsMode(HDC handle, int mode)
{
    auto dc = LookupDC(handle);
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED))
        return 0;
    if (mode == GM_COMPATIBLE && !IsIdentity(dc->state.xform))
        return 0;
    const int previous = dc->state.graphicsMode;
    dc->state.graphicsMode = mode;
    return previous;
}

int GetGraphicsMode(HDC handle)
{
    auto dc = LookupDC(handle);
    return dc ? dc->state.graphicsMode : 0;
}

BOOL SetWorldTransform(HDC handle, const XFORM* xform)
{
    auto dc = AdvancedDC(handle);
    if (!dc || !xform || !IsInvertible(*xform))
        return FALSE;
    dc->state.xform = *xform;
    return TRUE;
}

BOOL GetWorldTransform(HDC handle, LPXFORM xform)
{
    auto dc = LookupDC(handle);
    if (!dc || !xform)
        return FALSE;
    *xform = dc->state.xform;
    return TRUE;
}

BOOL ModifyWorldTransform(HDC handle, const XFORM* xform, DWORD mode)
{
    auto dc = AdvancedDC(handle);
    if (!dc)
        return FALSE;
    XFORM result;
    switch (mode) {
    // The reset ignores xform, which may be null here.
    case MWT_IDENTITY: result = kIdentity; break;
    case MWT_LEFTMULTIPLY:
        if (!xform)
            return FALSE;
        result = Combine(*xform, dc->state.xform);
        break;
    case MWT_RIGHTMULTIPLY:
        if (!xform)
            return FALSE;
        result = Combine(dc->state.xform, *xform);
        break;
    default: return FALSE;
    }
    // The product is tested, not xform alone, and a failure leaves the stored matrix as it was.
    if (!IsInvertible(result))
        return FALSE;
    dc->state.xform = result;
    return TRUE;
}

// Combine returns by value, so result may point at either input. Singular products are accepted
// here.
BOOL CombineTransform(LPXFORM result, const XFORM* first, const XFORM* second)
{
    if (!result || !first || !second)
        return FALSE;
    *result = Combine(*first, *second);
    return TRUE;
}
