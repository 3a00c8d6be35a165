// The transition of a clip as the composed frame shows it: the effect's step
// between what the clip's track showed before the clip (the outgoing
// picture) and the clip's own picture at its target (the incoming picture).
#pragma once

#include "ProjPlayer.h"

#include <memory>

class ClipTransitionStep {
public:
    // Made before the clip reaches the canvas. When the clip's transition
    // runs at the time (start <= time < start + duration, an effect number
    // 1 to 44), keeps the outgoing picture: the canvas so far with the
    // track's previous clip drawn as it showed at the time (its last
    // picture once it has ended), or the transition's own outgoing picture
    // when the track has no previous clip, or black.
    ClipTransitionStep(const ClipComposeContext& context, int trackIndex, const ClipItem& clip, const CRect& target,
                       int64_t time);
    ~ClipTransitionStep();
    ClipTransitionStep(const ClipTransitionStep&) = delete;
    ClipTransitionStep& operator=(const ClipTransitionStep&) = delete;

    bool Running() const { return m_outgoing != nullptr; }
    // Once the clip is on the canvas: the effect's step between the two
    // pictures replaces the canvas inside the target (the part of it on the
    // canvas), opaque.
    void DrawClipTransition();

private:
    const ClipComposeContext& m_context;
    CRect m_part;            // the target's part on the canvas
    int m_effect = 0;        // 1 to 44
    unsigned m_step = 0;     // of 100
    std::unique_ptr<Gdiplus::Bitmap> m_outgoing; // canvas-sized
};
