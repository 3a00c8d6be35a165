// A small picture converter for the engine's tests and benchmarks: any
// decoded picture to a 32-bit bitmap of the same size through the loaded
// scaler (bilinear, BGRA), upright. The scaler is kept while pictures keep
// their size and format.
#pragma once

#include "ReUse/kvtFFMpeg/FFApi.h"
#include "ReUse/kvtFFMpeg/FrameConverter.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <vector>

namespace enginetest {

// Keeps one scaler that any conversion may replace, so an object must not be shared by engines
// running on different threads.
class SwsFrameConverter : public IFrameConverter {
public:
    ~SwsFrameConverter() override
    {
        // A scaler exists only after Scale has loaded the function table, so m_api is set whenever
        // this test passes.
        if (m_scaler)
            m_api->sws_freeContext(m_scaler);
    }

    int FrameToBitmap(AVFrame* frame, Gdiplus::Bitmap** bitmap) override
    {
        *bitmap = nullptr;
        // On success the bitmap passes to the caller, who deletes it; on failure it is deleted
        // here and the caller's pointer stays null.
        auto* picture = new Gdiplus::Bitmap(frame->width, frame->height, PixelFormat32bppARGB);
        Gdiplus::Rect whole(0, 0, frame->width, frame->height);
        Gdiplus::BitmapData data{};
        if (picture->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
            delete picture;
            return -2;
        }
        // Scales straight into the locked pixels, using the bitmap's own stride. The lock is
        // released before either outcome is handled.
        int ret = Scale(frame, static_cast<uint8_t*>(data.Scan0), data.Stride);
        picture->UnlockBits(&data);
        if (ret < 0) {
            delete picture;
            return ret;
        }
        ++converted;
        *bitmap = picture;
        return 0;
    }

    int FrameToBitmapHandle(AVFrame* frame, HBITMAP* bitmap) override
    {
        *bitmap = nullptr;
        // The cast comes first so that the whole product is computed in size_t; 320 x 240 x 4
        // gives 307200 bytes.
        std::vector<uint8_t> pixels(static_cast<size_t>(frame->width) * frame->height * 4);
        int ret = Scale(frame, pixels.data(), frame->width * 4);
        if (ret < 0)
            return ret;
        *bitmap = CreateBitmap(frame->width, frame->height, 1, 32, pixels.data());
        return *bitmap ? 0 : -2;
    }

    // Counts successful FrameToBitmap calls; the handle variant leaves it alone.
    int converted = 0;

private:
    int Scale(AVFrame* frame, uint8_t* target, int stride)
    {
        if (!m_api)
            m_api = GetFFApi();
        if (!m_api)
            return -2;
        // Returns the same scaler while size and format match, otherwise frees it and makes
        // another. The result must therefore replace the old pointer, even when it is null.
        m_scaler = m_api->sws_getCachedContext(m_scaler, frame->width, frame->height,
                                               static_cast<AVPixelFormat>(frame->format), frame->width,
                                               frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                               nullptr);
        if (!m_scaler)
            return -2;
        // BGRA is packed, so only the first plane and stride are used.
        uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        m_api->sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        return 0;
    }

    const FFApi* m_api = nullptr;
    SwsContext* m_scaler = nullptr;
};

} // namespace enginetest
