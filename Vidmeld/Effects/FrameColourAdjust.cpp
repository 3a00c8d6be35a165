/*
 * Changes a frame's colours directly in its locked pixels, then flattens the result onto black.
 * The flattening comes last because it multiplies the adjusted colours by the alpha still stored
 * in each pixel and then overwrites that alpha.
 */
#include "Vidmeld/Effects/FrameColourAdjust.h"

#include "Platform/ImageKit/ImageKit.h"

void AdjustFrameColours(CDC*, CRect*, Gdiplus::Bitmap** frame, const ColourAdjustParams* values)
{
    // Returning before the lock means that neutral values also keep the frame's transparency, with
    // no flattening.
    if (!values || (values->brightness == 0 && values->contrast == 0 && values->hue == 0 && values->saturation == 0))
        return;
    if (!frame || !*frame)
        return;
    ImageKit::LockedBitmap locked(*frame);
    if (!locked.IsLocked())
        return;
    ImageKit::Image32& image = locked.Image();
    if (values->brightness != 0 || values->contrast != 0)
        ImageKit::AdjustBrightnessContrast(image, values->brightness, values->contrast);
    if (values->hue != 0 || values->saturation != 0)
        ImageKit::AdjustHueSaturation(image, values->hue, values->saturation);
    // The result is drawn over opaque black: c becomes round(c x alpha / 255).
    for (int y = 0; y < image.Height(); ++y) {
        BYTE* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 4) {
            const unsigned alpha = p[3];
            if (alpha == 255)
                continue;
            // Rounds to nearest in integers: c = 200 with alpha 128 gives (51200 + 255) / 510 =
            // 100, and alpha 0 gives 0.
            for (int i = 0; i < 3; ++i)
                p[i] = static_cast<BYTE>((p[i] * alpha * 2 + 255) / 510);
            p[3] = 255;
        }
    }
}
