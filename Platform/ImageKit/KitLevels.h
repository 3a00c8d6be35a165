// Rounding of a level computed in doubles, shared by the filters and their
// lanes.
#pragma once

#include "Platform/Kernel/WinTypes.h"

namespace ImageKit {

// clamp(floor(v + 0.5)): below 0 and from 255 on the truncation of the
// sum would not be its floor, but the clamp gives the same.
inline BYTE RoundClamp(double v)
{
    const double up = v + 0.5;
    return up < 0 ? 0 : up >= 255 ? 255 : static_cast<BYTE>(static_cast<int>(up));
}

} // namespace ImageKit
