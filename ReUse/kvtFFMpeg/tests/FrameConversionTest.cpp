// Picture conversions: frames of several pixel formats (made in memory) to
// upright 32-bit bitmaps and handles, the caller's frame left as it was,
// failures without output, and BGRA rows to YUV 4:2:0 and back.
#include "EngineTestSupport.h"

#include "ReUse/kvtFFMpeg/FrameConversion.h"

#include "Platform/Gdi/WinGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace enginetest;

// Converts small frames made in memory and reads single pixels back from the result, so that a
// turned picture, swapped colour channels or a wrong chroma row shows up as a wrong colour. The
// fixture holds one frame at a time: MakeFrame allocates it, the test fills its planes, and it
// must be freed before the next MakeFrame, which overwrites the pointer. TearDown frees the last
// one. Colours are compared with a tolerance because YUV conversion rounds.
class FrameConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LibrariesReady())
            GTEST_SKIP() << "needs the FFmpeg libraries";
        api = GetFFApi();
    }
    void TearDown() override
    {
        // The api pointer is still null after a skip. av_frame_free accepts a null frame and
        // clears the pointer it is given, so a test may already have freed its frame.
        if (api)
            api->av_frame_free(&frame);
    }

    // A frame of the format whose top half is one colour and bottom half
    // another (given as limited-range Y, U, V for YUV formats, grey for
    // grey, R, G, B for RGB).
    AVFrame* MakeFrame(AVPixelFormat format, int width, int height)
    {
        frame = api->av_frame_alloc();
        // Format and size must be set before av_frame_get_buffer, which works out the planes from
        // them. The planes come back unfilled, so the test has to write every row it reads later.
        frame->format = format;
        frame->width = width;
        frame->height = height;
        // Alignment 0 lets the library choose, so linesize can be larger than the visible row.
        // This is why rows are stepped by linesize throughout.
        EXPECT_GE(api->av_frame_get_buffer(frame, 0), 0);
        return frame;
    }

    const FFApi* api = nullptr;
    AVFrame* frame = nullptr;
};

// The brace order is blue, green, red, so {0, 0, 255} is red. Plain int keeps the differences in
// ExpectNear signed.
struct Bgra {
    int b, g, r;
};

// Row 0 is the top of the picture here, however the bitmap stores its rows, so this shows whether
// the picture is upright.
Bgra PixelAt(Gdiplus::Bitmap* bitmap, int x, int y)
{
    Gdiplus::Color colour;
    bitmap->GetPixel(x, y, &colour);
    return {colour.GetB(), colour.GetG(), colour.GetR()};
}

void ExpectNear(Bgra got, Bgra want, int tolerance, const std::string& where)
{
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
}

// Fills a planar YUV frame: rows above split get (y0,u0,v0), the rest (y1,u1,v1).
void FillPlanarYuv(AVFrame* f, int chromaShiftX, int chromaShiftY, int split, const int top[3], const int bottom[3])
{
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma sizes are rounded up: a height of 5 with shift 1 gives (5 + 1) >> 1 = 3 rows, the
        // last one serving a single luma row.
        const int w = plane ? (f->width + (1 << chromaShiftX) - 1) >> chromaShiftX : f->width;
        const int h = plane ? (f->height + (1 << chromaShiftY) - 1) >> chromaShiftY : f->height;
        // The split should be a multiple of the vertical chroma step, or one chroma row would
        // serve both colours. A split of 2 with shift 1 gives 1 chroma row for the top.
        const int planeSplit = plane ? split >> chromaShiftY : split;
        for (int y = 0; y < h; ++y)
            std::memset(f->data[plane] + y * f->linesize[plane], y < planeSplit ? top[plane] : bottom[plane], w);
    }
}

TEST_F(FrameConversion, EachPixelFormatComesOutUprightInItsOwnColours)
{
    // Top: red, bottom: blue (BT.601 limited range: red 81,90,240; blue 41,240,110).
    const int red[3] = {81, 90, 240};
    const int blue[3] = {41, 240, 110};
    // The shifts are the base-2 logarithms of the chroma subsampling: 1, 1 is 4:2:0, 1, 0 is 4:2:2
    // and 0, 0 is 4:4:4.
    struct Case {
        AVPixelFormat format;
        int shiftX, shiftY;
        int height;
    } planar[] = {
        {AV_PIX_FMT_YUV420P, 1, 1, 6}, {AV_PIX_FMT_YUV420P, 1, 1, 5}, // odd height: 3 chroma rows
        {AV_PIX_FMT_YUV422P, 1, 0, 6}, {AV_PIX_FMT_YUV444P, 0, 0, 6},
    };
    for (const Case& c : planar) {
        const std::string name = std::string(api->av_get_pix_fmt_name(c.format)) + " h" + std::to_string(c.height);
        MakeFrame(c.format, 8, c.height);
        FillPlanarYuv(frame, c.shiftX, c.shiftY, 2, red, blue);
        // Pictures are often turned over by pointing at the last row with a negative linesize.
        // Doing that in the caller's frame would change these values and turn the second round
        // upside down.
        uint8_t* const planesBefore[3] = {frame->data[0], frame->data[1], frame->data[2]};
        const int linesBefore[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
        for (int round = 0; round < 2; ++round) { // twice: the frame must not be changed by the first
            Gdiplus::Bitmap* bitmap = nullptr;
            ASSERT_EQ(FrameToGdiBitmap(frame, &bitmap), 0) << name;
            // The bitmap belongs to the caller, who deletes it.
            std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(bitmap->GetWidth(), 8u);
            EXPECT_EQ(bitmap->GetHeight(), static_cast<UINT>(c.height));
            ExpectNear(PixelAt(bitmap, 3, 0), {0, 0, 255}, 6, name + " top");
            // The first and last rows lie away from the colour change, where chroma may blend. At
            // height 5 the last row is 4, which takes its colour from the third chroma row.
            ExpectNear(PixelAt(bitmap, 3, c.height - 1), {255, 0, 0}, 6, name + " bottom");
        }
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(frame->data[p], planesBefore[p]) << name;
            EXPECT_EQ(frame->linesize[p], linesBefore[p]) << name;
        }
        api->av_frame_free(&frame);
    }

    // Packed and semi-planar formats.
    MakeFrame(AV_PIX_FMT_GRAY8, 6, 4);
    for (int y = 0; y < 4; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], y < 2 ? 255 : 0, 6);
    {
        Gdiplus::Bitmap* bitmap = nullptr;
        ASSERT_EQ(FrameToGdiBitmap(frame, &bitmap), 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        ExpectNear(PixelAt(bitmap, 0, 0), {255, 255, 255}, 1, "gray top");
        ExpectNear(PixelAt(bitmap, 0, 3), {0, 0, 0}, 1, "gray bottom");
    }
    api->av_frame_free(&frame);

    MakeFrame(AV_PIX_FMT_RGB24, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Three bytes per pixel with red first. Red and blue differ clearly in both halves, so
            // swapped channels cannot pass.
            uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
            p[0] = y < 2 ? 200 : 10; // R
            p[1] = 20;               // G
            p[2] = y < 2 ? 30 : 220; // B
        }
    {
        Gdiplus::Bitmap* bitmap = nullptr;
        ASSERT_EQ(FrameToGdiBitmap(frame, &bitmap), 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        ExpectNear(PixelAt(bitmap, 1, 0), {30, 20, 200}, 1, "rgb24 top");
        ExpectNear(PixelAt(bitmap, 1, 3), {220, 20, 10}, 1, "rgb24 bottom");
    }
    api->av_frame_free(&frame);

    MakeFrame(AV_PIX_FMT_NV12, 8, 4);
    for (int y = 0; y < 4; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], y < 2 ? red[0] : blue[0], 8);
    // NV12 has one chroma plane with U and V interleaved, U on the even bytes. An 8x4 picture has
    // 2 rows of 4 pairs, and one chroma row covers two luma rows.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            frame->data[1][y * frame->linesize[1] + 2 * x] = static_cast<uint8_t>(y < 1 ? red[1] : blue[1]);
            frame->data[1][y * frame->linesize[1] + 2 * x + 1] = static_cast<uint8_t>(y < 1 ? red[2] : blue[2]);
        }
    {
        Gdiplus::Bitmap* bitmap = nullptr;
        ASSERT_EQ(FrameToGdiBitmap(frame, &bitmap), 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        ExpectNear(PixelAt(bitmap, 2, 0), {0, 0, 255}, 6, "nv12 top");
        ExpectNear(PixelAt(bitmap, 2, 3), {255, 0, 0}, 6, "nv12 bottom");
    }
}

TEST_F(FrameConversion, AFrameWithoutAPictureGivesNoBitmap)
{
    frame = api->av_frame_alloc();
    // A marker that is only compared, never followed: on failure the caller's pointer must stay as
    // it was.
    Gdiplus::Bitmap* bitmap = reinterpret_cast<Gdiplus::Bitmap*>(0x1);
    EXPECT_EQ(FrameToGdiBitmap(frame, &bitmap), -2);
    EXPECT_EQ(bitmap, reinterpret_cast<Gdiplus::Bitmap*>(0x1));
    // A size but no planes, as a decoder that held its picture back leaves it.
    frame->width = 16;
    frame->height = 16;
    frame->format = AV_PIX_FMT_YUV420P;
    EXPECT_EQ(FrameToGdiBitmap(frame, &bitmap), -2);
    HBITMAP handle = nullptr;
    EXPECT_EQ(FrameToDDB(frame, &handle), -2);
    EXPECT_EQ(handle, nullptr);
    // A null frame gives the same code as a frame without a picture.
    EXPECT_EQ(FrameToGdiBitmap(nullptr, &bitmap), -2);
}

TEST_F(FrameConversion, HandlesAndBgraRowsHoldTheSamePicture)
{
    const int red[3] = {81, 90, 240};
    const int blue[3] = {41, 240, 110};
    MakeFrame(AV_PIX_FMT_YUV420P, 8, 6);
    FillPlanarYuv(frame, 1, 1, 2, red, blue);

    HBITMAP handle = nullptr;
    ASSERT_EQ(FrameToDDB(frame, &handle), 0);
    ASSERT_NE(handle, nullptr);
    std::unique_ptr<Gdiplus::Bitmap> fromHandle(Gdiplus::Bitmap::FromHBITMAP(handle, nullptr));
    ExpectNear(PixelAt(fromHandle.get(), 4, 0), {0, 0, 255}, 6, "handle top");
    ExpectNear(PixelAt(fromHandle.get(), 4, 5), {255, 0, 0}, 6, "handle bottom");

    // As a packed bitmap with its file header (top-down rows, the display's depth).
    BITMAPFILEHEADER fileHeader{};
    uint8_t* block = nullptr;
    HGLOBAL memory = nullptr;
    // Returns 1 on success. The block starts with the info header; the file header is filled in
    // separately and is not part of it.
    ASSERT_EQ(HBitmapToDib(handle, &fileHeader, &block, &memory), 1);
    ASSERT_NE(block, nullptr);
    BITMAPINFOHEADER info;
    std::memcpy(&info, block, sizeof(info));
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, 8);
    // A negative height means that the rows are stored from the top down.
    EXPECT_EQ(info.biHeight, -6);
    // (The file header is packed: its fields are copied before they are compared.)
    const unsigned type = fileHeader.bfType, fileSize = fileHeader.bfSize, offset = fileHeader.bfOffBits;
    // The letters BM read as a little-endian 16-bit number.
    EXPECT_EQ(type, 0x4D42u);
    // Each row is rounded up to 4 bytes. At 32 bits, (8 * 32 + 31) / 32 = 8 words, or 32 bytes,
    // and 6 rows make 192; at 24 bits a row takes 24 bytes and the rows 144.
    EXPECT_EQ(fileSize, offset + ((info.biBitCount * 8u + 31) / 32) * 4 * 6);
    if (info.biBitCount == 32) {
        // The offset counts from the start of the file, but the block lacks the 14-byte file
        // header, so 14 is taken off. Byte 2 of a pixel is red, and 249 is 255 less the tolerance
        // of 6.
        EXPECT_GE(block[offset - 14 + 2], 249); // red, first row
    }
    GlobalFree(memory);
    EXPECT_EQ(HBitmapToDib(nullptr, &fileHeader, &block, &memory), 0);
    DeleteObject(handle);

    // Rows scaled to twice the size, top-down.
    std::vector<uint8_t> rows(16 * 12 * 4);
    // BGRA is packed, so only the first plane and line size are used.
    uint8_t* planes[4] = {rows.data(), nullptr, nullptr, nullptr};
    int lines[4] = {16 * 4, 0, 0, 0};
    int width = 16, height = 12;
    ASSERT_EQ(FrameToBgra(frame, planes, lines, width, height), 0);
    EXPECT_GE(rows[2], 249);                 // red, first row
    // Row 11, column 3 is pixel 179, and its first byte, 716, is blue.
    EXPECT_GE(rows[(11 * 16 + 3) * 4], 249); // blue, last row
    int zero = 0;
    // Zero asks for the frame's own size, 8x6, and the size used is written back. One variable
    // serves as both width and height, and it ends as 6, the height.
    EXPECT_EQ(FrameToBgra(frame, planes, lines, zero, zero), 0); // own size
    EXPECT_EQ(zero, 6);
}

TEST_F(FrameConversion, BgraToYuv420RoundTrips)
{
    const int w = 16, h = 10;
    std::vector<uint8_t> source(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The colour changes at row 4, an even row, so no 4:2:0 chroma row mixes the two
            // colours.
            uint8_t* p = &source[(y * w + x) * 4];
            p[0] = y < 4 ? 40 : 200;
            p[1] = 120;
            p[2] = y < 4 ? 220 : 30;
            p[3] = 255;
        }
    MakeFrame(AV_PIX_FMT_YUV420P, w, h);
    int dw = w, dh = h;
    // Success returns the number of rows written. A null source gives -1 and a zero target width
    // -2; here zero does not stand for the frame's own size as it does in FrameToBgra. The picture
    // is read back after both failed calls, so they must leave the planes alone.
    EXPECT_EQ(BgraToYuv420(source.data(), w, h, w * 4, frame->data, dw, dh, frame->linesize), h);
    EXPECT_EQ(BgraToYuv420(nullptr, w, h, w * 4, frame->data, dw, dh, frame->linesize), -1);
    int bad = 0;
    EXPECT_EQ(BgraToYuv420(source.data(), w, h, w * 4, frame->data, bad, dh, frame->linesize), -2);

    Gdiplus::Bitmap* bitmap = nullptr;
    ASSERT_EQ(FrameToGdiBitmap(frame, &bitmap), 0);
    std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
    // The tolerance is 8 instead of 6 because the colours are rounded twice, on the way to YUV and
    // on the way back.
    ExpectNear(PixelAt(bitmap, 5, 0), {40, 120, 220}, 8, "top");
    ExpectNear(PixelAt(bitmap, 5, h - 1), {200, 120, 30}, 8, "bottom");
}

TEST_F(FrameConversion, ConverterKeepsWorkingAcrossSizesAndFormats)
{
    // One converter takes all three frames. Size and format change and then return to the first
    // pair, so anything it keeps between calls has to follow the frame.
    CFrameConverter converter;
    // Limited-range luma 126 becomes (126 - 16) * 255 / 219, about 128, and chroma 128 is neutral,
    // so the result is mid grey.
    const int grey[3] = {126, 128, 128};
    for (auto [format, width, height] : {std::tuple{AV_PIX_FMT_YUV420P, 8, 6}, std::tuple{AV_PIX_FMT_YUV444P, 10, 4},
                                         std::tuple{AV_PIX_FMT_YUV420P, 8, 6}}) {
        MakeFrame(format, width, height);
        // A split of 0 gives every row the second colour; both are the same grey here.
        FillPlanarYuv(frame, format == AV_PIX_FMT_YUV444P ? 0 : 1, format == AV_PIX_FMT_YUV444P ? 0 : 1, 0, grey,
                      grey);
        Gdiplus::Bitmap* bitmap = nullptr;
        ASSERT_EQ(converter.FrameToBitmap(frame, &bitmap), 0);
        std::unique_ptr<Gdiplus::Bitmap> owned(bitmap);
        EXPECT_EQ(bitmap->GetWidth(), static_cast<UINT>(width));
        ExpectNear(PixelAt(bitmap, 1, 1), {128, 128, 128}, 3, "grey");
        // MakeFrame overwrites the pointer, so this frame has to go first.
        api->av_frame_free(&frame);
    }
}

} // namespace
