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

    void Add(int kind, const void* data, const std::array<float, 4>& position)
    {
        LayerDesc desc;
        desc.kind = kind;
        desc.data = data;
        desc.name = "layer";
        doc.AddLayer(desc);
        std::copy(position.begin(), position.end(), doc.GetLayer(0)->rcPos);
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

// A new text layer over a white canvas, exported: its word for the eye in
// the build folder.
TEST_F(ImageExportTest, ATextLayerIsExportedAsItsWord)
{
    CVidmeldProjMan words;
    words.m_nWidth = 320;
    words.m_nHeight = 120;
    Gdiplus::Bitmap white(320, 120, PixelFormat32bppARGB);
    Gdiplus::Graphics(&white).Clear(Gdiplus::Color(255, 255, 255, 255));
    LayerDesc ground;
    ground.kind = 0;
    ground.data = &white;
    ground.name = "Background";
    words.AddLayer(ground);
    LayerDesc text;
    text.kind = 2;
    text.name = "Text";
    text.data = "Text";
    words.AddLayer(text);
    std::fill(words.GetLayer(0)->rcPos, words.GetLayer(0)->rcPos + 4, 0.0f);
    words.GetLayer(0)->rcPos[2] = words.GetLayer(0)->rcPos[3] = 100;
    const std::string png = OutputPng("image-export-text.png");
    ASSERT_EQ(words.ExportImage(png.c_str(), 1, 320, 120), 0);
    std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(png.c_str()));
    ASSERT_NE(picture, nullptr);
    int inked = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 320; ++x)
            inked += (PixelOf(picture.get(), x, y) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(inked, 20) << "the word shows";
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
