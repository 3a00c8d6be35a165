// The ways the video effects work (a copy of the rectangle through a kit,
// the whole frame drawn back over itself, a blended fill, the frame over
// black), as naive loops on test pictures.
#pragma once

#include "Vidmeld/Effects/tests/EffectFixtures.h"

#include "Platform/Afx/AfxGdi.h"

#include <algorithm>
#include <cmath>

namespace effectfix {

using namespace kitref;

struct Area {
    int x0, y0, x1, y1;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
inline Area ClipOf(const CRect& r, const Pic& p)
{
    return {std::clamp<int>(r.left, 0, p.w), std::clamp<int>(r.top, 0, p.h), std::clamp<int>(r.right, 0, p.w),
            std::clamp<int>(r.bottom, 0, p.h)};
}

inline Pic Sub(const Pic& p, const Area& a)
{
    Pic s(a.x1 - a.x0, a.y1 - a.y0);
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            s.at(x - a.x0, y - a.y0) = p.at(x, y);
    return s;
}
inline void Paste(const Pic& s, Pic& p, const Area& a)
{
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            p.at(x, y) = s.at(x - a.x0, y - a.y0);
}

template <class F>
void EachIn(Pic& p, const CRect& r, F f)
{
    const Area a = ClipOf(r, p);
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x)
            f(p.at(x, y));
}

// Way A: the rectangle's copy on white, changed, written back.
template <class F>
void WayA(Pic& p, const CRect& r, F op)
{
    const Area a = ClipOf(r, p);
    if (a.Empty())
        return;
    Pic s = Sub(p, a);
    FlattenWhite(s);
    op(s);
    Paste(s, p, a);
}
// Way B: the whole frame's copy, changed, drawn over the frame.
template <class F>
void WayB(Pic& p, F op)
{
    Pic c = p;
    op(c);
    for (size_t i = 0; i < p.px.size(); ++i)
        BlendOver(c.px[i], p.px[i]);
}
inline void Fill(Pic& p, const CRect& r, uint32_t colour)
{
    EachIn(p, r, [&](uint32_t& c) { BlendOver(colour, c); });
}
// The frame at 35 percent over black.
inline void OverBlack(Pic& p)
{
    for (uint32_t& c : p.px) {
        const double k = A(c) * 0.35 / 255.0;
        auto f = [&](int v) { return int(std::floor(v * k + 0.5)); };
        c = Argb(255, f(R(c)), f(G(c)), f(B(c)));
    }
}

} // namespace effectfix
