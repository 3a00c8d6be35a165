// Exporting the image document: the canvas drawn at the output size (every
// layer scaled with it, a text box's text included, nothing under the
// layers), saved as BMP, PNG, JPEG or GIF whatever the file's extension, and
// nothing written for a size or type the export does not take. The PNG and
// JPEG pictures stay in the build folder.
#include "Platform/Window/TestDriver.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/tests/RectangleShape.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "tests/support/DialogTests.h"
#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

using namespace testfiles;

namespace {

using dialogtests::OutputPng;

constexpr const char* kTextBoxKind = "8E9DD123_5DE4_4116_B854_BF0950FD0026";

class ImageExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* kind : {kRectangleKind, kTextBoxKind}) {
            app.m_projManager.m_shapeIds.Add(kind);
            app.m_projManager.m_shapePaths.Add(kRectanglePath);
        }
        // A 40 x 30 canvas: a red picture over its top-left quarter, a green
        // rectangle at (50, 50) 25 x 25 percent, a text box over the bottom
        // left quarter.
        doc.m_nWidth = 40;
        doc.m_nHeight = 30;
        doc.AttachShapeLibrary();
        Gdiplus::Bitmap red(10, 10, PixelFormat32bppARGB);
        Gdiplus::Graphics(&red).Clear(Gdiplus::Color(255, 255, 0, 0));
        Add(0, &red, {0, 0, 50, 50});
        std::unique_ptr<CalloutItem> box(doc.CreateShapeRecord(0, 0, 0, 100, 100));
        box->record.SetU32<156>(RGB(0, 160, 0));
        box->record.SetU32<148>(RGB(0, 160, 0));
        Add(1, box.get(), {50, 50, 25, 25});
        std::unique_ptr<CalloutItem> words(doc.CreateShapeRecord(1, 0, 0, 100, 100));
        words->SetText("Hello");
        Add(1, words.get(), {0, 50, 50, 50});
    }

    void Add(int kind, const void* data, const std::array<float, 4>& position) { Add(doc, kind, data, position); }
    static void Add(CVidmeldProjMan& to, int kind, const void* data, const std::array<float, 4>& position)
    {
        LayerDesc desc;
        desc.kind = kind;
        desc.data = data;
        desc.name = "layer";
        to.AddLayer(desc);
        std::copy(position.begin(), position.end(), to.GetLayer(0)->rcPos);
    }

    static Gdiplus::ARGB PixelOf(Gdiplus::Image* picture, int x, int y)
    {
        Gdiplus::Color c;
        static_cast<Gdiplus::Bitmap*>(picture)->GetPixel(x, y, &c);
        return c.GetValue();
    }

    WindowTestDriver driver;
    CQorEditorApp app;
    CVidmeldProjMan doc;
};

TEST_F(ImageExportTest, TwiceTheCanvasDrawsEveryLayerTwiceAsLarge)
{
    const std::string png = OutputPng("image-export.png");
    ASSERT_EQ(doc.ExportImage(png.c_str(), 1, 80, 60), 0);
    std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(png.c_str()));
    ASSERT_EQ(picture->GetWidth(), 80u);
    ASSERT_EQ(picture->GetHeight(), 60u);
    // The picture from (0, 0) to (40, 30).
    EXPECT_EQ(PixelOf(picture.get(), 1, 1), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(picture.get(), 38, 28), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(picture.get(), 41, 5) >> 24, 0u) << "nothing under the layers";
    // The rectangle from (40, 30) to (60, 45).
    EXPECT_EQ(PixelOf(picture.get(), 42, 32), 0xFF00A000u);
    EXPECT_EQ(PixelOf(picture.get(), 58, 43), 0xFF00A000u);
    EXPECT_EQ(PixelOf(picture.get(), 62, 47) >> 24, 0u);
    EXPECT_EQ(PixelOf(picture.get(), 75, 5) >> 24, 0u);
    // The text box's text, inside the bottom-left quarter only.
    int inside = 0, dark = 0;
    for (int y = 30; y < 60; ++y)
        for (int x = 0; x < 40; ++x) {
            const Gdiplus::ARGB p = PixelOf(picture.get(), x, y);
            inside += (p >> 24) != 0;
            dark += (p >> 24) == 255 && (p & 0xFF) < 64;
        }
    EXPECT_GT(dark, 10) << "the text callout is drawn";
    EXPECT_GT(inside, dark);
}

// A white canvas as New Image makes it (its background a rectangle shape
// filled white over the whole canvas) with a text layer in black, exported:
// every pixel along the picture's edges is white, and the word is drawn
// once with smoothed edges, no heavier than its letters. The picture stays
// in the build folder for the eye.
TEST_F(ImageExportTest, AWhiteCanvasWithAWordExportsWhiteEdgesAndTheWordDrawnOnce)
{
    constexpr int kWidth = 320, kHeight = 120;
    CVidmeldProjMan words;
    words.m_nWidth = kWidth;
    words.m_nHeight = kHeight;
    words.AttachShapeLibrary();
    std::unique_ptr<CalloutItem> ground(words.CreateBackgroundRecord(0xFFFFFFFF));
    ASSERT_NE(ground, nullptr);
    Add(words, 1, ground.get(), {0, 0, 100, 100});
    Add(words, 2, "Text", {0, 0, 100, 100});
    auto* text = static_cast<TextEffectItem*>(words.GetLayer(0)->pData);
    ASSERT_NE(text, nullptr);
    text->record.SetFontFace("Liberation Serif");
    text->record.SetFontHeight(48);
    text->record.SetFillColour(0x000000);

    // The word's ink (the sum of its darkness) and its pixels between
    // black and white, exported with the outline of the given width.
    struct Ink {
        long sum = 0;
        int partial = 0, inked = 0;
    };
    auto exported = [&](int outlineWidth, const std::string& name) {
        text->record.SetOutlineWidth(outlineWidth);
        const std::string png = OutputPng(name);
        EXPECT_EQ(words.ExportImage(png.c_str(), 1, kWidth, kHeight), 0);
        std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(png.c_str()));
        Ink ink;
        if (!picture)
            return ink;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Gdiplus::ARGB p = PixelOf(picture.get(), x, y);
                const bool edge = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
                if (edge && p != 0xFFFFFFFFu) {
                    ADD_FAILURE() << "edge pixel (" << x << ", " << y << ") is " << std::hex << p;
                    return ink;
                }
                const int dark = 255 - int(p & 0xFF);
                ink.sum += dark;
                ink.inked += dark > 0;
                ink.partial += dark > 24 && dark < 231;
            }
        return ink;
    };
    const Ink plain = exported(0, "image-export-text.png");
    EXPECT_GT(plain.inked, 200) << "the word shows";
    // Smoothed: a good share of the word's pixels are partly covered.
    EXPECT_GT(plain.partial * 4, plain.inked) << plain.partial << " of " << plain.inked;
    // Once: a record without an outline width draws no outline, so the
    // word has clearly less ink than with a one-pixel outline round it.
    const Ink outlined = exported(1, "image-export-text-outlined.png");
    EXPECT_LT(plain.sum * 10, outlined.sum * 8) << plain.sum << " against " << outlined.sum;

    // A new text layer's white word (its outline colour left black) on the
    // white canvas shows by its edge.
    text->record.SetFillColour(0xFFFFFF);
    text->record.SetOutlineColour(0);
    EXPECT_GT(exported(0, "image-export-new-text.png").inked, 200) << "a new white word shows on white";
}

TEST_F(ImageExportTest, EachTypeItsOwnEncoderWhateverTheExtension)
{
    TempFolder temp("export");
    struct Case {
        int type;
        const char* format;
    };
    for (const Case& c : {Case{0, "BMP"}, Case{1, "PNG"}, Case{2, "JPEG"}, Case{3, "GIF"}}) {
        const CString path = temp.File("picture-" + std::to_string(c.type) + ".bmp");
        ASSERT_EQ(doc.ExportImage(path, c.type, 80, 60), 0) << c.format;
        const ToolOutput identified =
            RunToolCapturing({"identify", "-format", "%m %w %h", HostSpelling(path)}, STDOUT_FILENO);
        EXPECT_EQ(identified.status, 0);
        EXPECT_EQ(identified.text, std::string(c.format) + " 80 60");
    }
    ASSERT_EQ(doc.ExportImage(OutputPng("image-export.jpg").c_str(), 2, 80, 60), 0);

    // Sizes and types the export does not take write nothing.
    const CString refused = temp.File("refused.png");
    EXPECT_EQ(doc.ExportImage(refused, 1, 0, 60), -1);
    EXPECT_EQ(doc.ExportImage(refused, 1, 80, -1), -1);
    EXPECT_EQ(doc.ExportImage(refused, 1, 70000, 2), -1);
    EXPECT_EQ(doc.ExportImage(refused, 1, 65535, 65535), -1);
    EXPECT_EQ(doc.ExportImage(refused, 4, 80, 60), -1);
    EXPECT_EQ(doc.ExportImage(refused, -1, 80, 60), -1);
    EXPECT_FALSE(fs::exists(HostSpelling(refused)));
}

TEST_F(ImageExportTest, AnEmptyDocumentExportsATransparentPicture)
{
    TempFolder temp("export");
    CVidmeldProjMan empty;
    const CString path = temp.File("empty.png");
    ASSERT_EQ(empty.ExportImage(path, 1, 3, 2), 0);
    std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(path));
    ASSERT_EQ(picture->GetWidth(), 3u);
    EXPECT_EQ(PixelOf(picture.get(), 2, 1), 0u);
}

} // namespace
