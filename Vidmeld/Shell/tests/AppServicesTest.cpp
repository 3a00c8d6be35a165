// The services the application puts behind its project managers.
#include "ReUse/MediaManager.h"
#include "ReUse/kvtTimeline/QorProjManager.h"
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Players/PlaySurveyDlg.h"
#include "Vidmeld/Shell/AppServices.h"

#include <gtest/gtest.h>

TEST(AppServices, ManagerDrawsThroughTheApplicationsEffectsAndQuizWindow)
{
    CFrameEffects effects;
    CQorProjManager manager;
    InstallApplicationServices(manager, effects);
    EXPECT_EQ(&effects, &manager.GetFrameEffects());
    EXPECT_EQ(&PlaySurveyQuizWindows(), &DefaultQuizWindowServices());
    EXPECT_EQ(&MediaEngineServices(), &manager.GetMediaServices());
    // Neither call names the manager, so what they set can outlast this test; null is passed so
    // that later tests do not inherit it.
    InstallQuizWindowServices(nullptr);
    InstallCalloutPictureServices(nullptr);
}

TEST(AppServices, MotionGoesThroughTheMotionManager)
{
    // The model's default keeps an item where it stands; the application's
    // effects move it along its path and interpolate its keys.
    CFrameEffects effects;
    MotionPathSegment segment;
    segment.type = 1;
    segment.start = 0;
    // Path points are fractions of the frame: 0.25 of 640 is 160 and 0.5 of 360 is 180. A result
    // of (1, 2) would be the position passed in, unmoved.
    segment.points = {Gdiplus::PointF(0.25f, 0.5f)};
    int32_t cursor = 0;
    const RECT frame{0, 0, 640, 360};
    const POINT at = effects.GetMotionPosition(0.5f, &cursor, 1, &segment, POINT{1, 2}, frame);
    EXPECT_EQ(160, at.x);
    EXPECT_EQ(180, at.y);

    MotionKey keys[2];
    keys[0].time = 0;
    keys[0].scaleX = keys[0].scaleY = 1;
    keys[0].angle = 0;
    keys[0].opacity = 0;
    keys[1].time = 1;
    keys[1].scaleX = keys[1].scaleY = 2;
    keys[1].angle = 90;
    keys[1].opacity = 255;
    // The cursor is passed by address and may have moved, so the key search starts afresh.
    cursor = 0;
    // Halfway between the keys: scale 1.5, angle 45, and opacity 127.5, which is cut to 127.
    const MotionKey half = effects.InterpolateKeyframe(0.5f, &cursor, 2, keys);
    EXPECT_FLOAT_EQ(1.5f, half.scaleX);
    EXPECT_EQ(45, half.angle);
    EXPECT_EQ(127, half.opacity);
}
