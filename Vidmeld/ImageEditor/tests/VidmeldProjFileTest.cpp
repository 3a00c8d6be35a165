// The image project file: the bytes written for an empty document and for
// one with an image, a shape and a text layer (built here from the file's
// layout), everything coming back field by field, the shape texts beside
// the file, damaged files refused without taking more memory than the file
// holds, and a failed save that keeps the old file.
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/ImageEditor/tests/RectangleShape.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testfiles;

namespace {

// Little-endian pieces of the expected file.
struct Expected {
    Bytes bytes;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Raw(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void Text(const char* text)
    {
        I32(int32_t(std::strlen(text)));
        Raw(text, std::strlen(text));
    }
    // The 60-byte layer record: slots 1 for present, 0 for absent.
    void Layer(int kind, int tool, bool name, bool data, const float rect[4], int valueCount, int visible, bool style,
               int angle = 0)
    {
        I32(kind);
        I32(tool);
        U32(name);
        U32(data);
        I32(0);
        for (int i = 0; i < 4; ++i)
            F32(rect[i]);
        I32(0);
        U32(valueCount > 0);
        I32(valueCount);
        I32(angle);
        I32(visible);
        U32(style);
    }
};

class VidmeldProjFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.m_projManager.m_shapeIds.Add(kRectangleKind);
        app.m_projManager.m_shapePaths.Add(kRectanglePath);
    }

    static void Name(CVidmeldProjMan& doc, const char* name)
    {
        doc.m_pszName = new char[std::strlen(name) + 1];
        std::strcpy(doc.m_pszName, name);
    }
    static LayerDesc Desc(int kind, const char* name, const void* data)
    {
        LayerDesc d;
        d.kind = kind;
        d.toolId = kind == 0 ? -1 : 5;
        d.name = name;
        d.data = data;
        return d;
    }

    // Bottom to top: a 7 x 5 picture "Photo" with alpha 0 and 128 in it, a
    // rectangle "Box" with three points, a text and style entries of types
    // 3 and 10, and a text layer "Text".
    void BuildDocument(CVidmeldProjMan& doc)
    {
        Name(doc, "Poster");
        doc.m_nWidth = 40;
        doc.m_nHeight = 30;
        doc.m_crBackground = 0xFF112233;
        doc.AttachShapeLibrary();
        Gdiplus::Bitmap picture(7, 5, PixelFormat32bppARGB);
        doc.AddLayer(Desc(0, "Photo", &picture));
        auto* pixels = static_cast<Gdiplus::Bitmap*>(doc.GetLayer(0)->pData);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                pixels->SetPixel(x, y, Gdiplus::Color(x == 0 ? 0 : (x == 1 ? 128 : 255), 10 * x, 20 * y, 200));
        std::unique_ptr<CalloutItem> shape(doc.CreateShapeRecord(0, 0, 0, 100, 100));
        shape->SetText("Hello there");
        shape->SetName("Callout");
        shape->points = {{1, 2}, {30, 4}, {-5, 60}};
        doc.AddLayer(Desc(1, "Box", shape.get()));
        auto* style = new LayerStyleBlock();
        style->entries = new LayerStyleEntry*[2];
        style->entries[0] = new LayerStyleEntry{{3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}};
        style->entries[1] = new LayerStyleEntry{{10, 0, 0, 0, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6}};
        style->count = 2;
        ImageLayer* box = doc.GetLayer(0);
        box->pStyle = style;
        box->pValues = new int32_t[2]{7, -9};
        box->nValueCount = 2;
        box->nAngle = 30;
        doc.AddLayer(Desc(2, "Text", "Text"));
    }

    WindowTestDriver driver;
    CQorEditorApp app;
};

TEST_F(VidmeldProjFileTest, AnEmptyDocumentIsItsCanvasAndName)
{
    TempFolder temp("vmx");
    CVidmeldProjMan doc;
    Name(doc, "Empty");
    doc.m_nWidth = 640;
    doc.m_nHeight = 480;
    doc.m_crBackground = 0x00FFFFFF;
    ASSERT_EQ(doc.SaveProject(temp.File("empty.vmx")), 0);
    Expected e;
    e.bytes.assign(520, 0);
    e.U32(1);
    e.I32(640);
    e.I32(480);
    e.I32(0);
    e.U32(0x00FFFFFF);
    e.Text("Empty");
    e.I32(0);
    EXPECT_EQ(ReadBytes(temp.File("empty.vmx")), e.bytes);
    EXPECT_EQ(e.bytes.size(), 520u + 20 + 4 + 5 + 4);
    EXPECT_FALSE(fs::exists(temp.Path() / "empty.vmxt")) << "no shapes, no texts beside it";

    CVidmeldProjMan loaded;
    ASSERT_EQ(loaded.LoadProject(temp.File("empty.vmx")), 0);
    EXPECT_STREQ(loaded.m_pszName, "Empty");
    EXPECT_EQ(loaded.m_nWidth, 640);
    EXPECT_EQ(loaded.m_nHeight, 480);
    EXPECT_EQ(loaded.m_crBackground, 0x00FFFFFFu);
    EXPECT_EQ(loaded.LayerCount(), 0);
    EXPECT_EQ(loaded.m_nCurLayer, -1);

    // A file of the reserved block alone, or shorter, loads nothing.
    for (size_t size : {size_t(0), size_t(519), size_t(520)}) {
        WriteBytes(temp.File("short.vmx"), Bytes(size, 0));
        CVidmeldProjMan untouched;
        EXPECT_EQ(untouched.LoadProject(temp.File("short.vmx")), -1) << size;
        EXPECT_EQ(untouched.m_pszName, nullptr);
        EXPECT_EQ(untouched.m_nWidth, 0);
    }
    CVidmeldProjMan missing;
    EXPECT_EQ(missing.LoadProject(temp.File("none.vmx")), -1);
}

TEST_F(VidmeldProjFileTest, EveryLayerKindIsWrittenAsTheFileLaysItOut)
{
    TempFolder temp("vmx");
    CVidmeldProjMan doc;
    BuildDocument(doc);
    const CString path = temp.File("poster.vmx");
    ASSERT_EQ(doc.SaveProject(path), 0);

    Expected e;
    e.bytes.assign(520, 0);
    e.U32(1);
    e.I32(40);
    e.I32(30);
    e.I32(0);
    e.U32(0xFF112233);
    e.Text("Poster");
    e.I32(3);
    const float small[4] = {2, 2, 10, 10}, whole[4] = {0, 0, 100, 100};
    // The text layer on top: record, name, the 428 bytes, the text.
    e.Layer(2, 5, true, true, small, 0, 1, false);
    e.Text("Text");
    auto* text = static_cast<TextEffectItem*>(doc.GetLayer(0)->pData);
    TextEffectRecord textRecord = text->record;
    textRecord.SetU32<0>(1);
    e.Raw(textRecord.Bytes(), 428);
    e.Text("Text");
    // The shape: record, values, name, style block and entries, the 568
    // bytes with the point count and slots, the points.
    e.Layer(1, 5, true, true, small, 2, 1, true, 30);
    e.I32(7);
    e.I32(-9);
    e.Text("Box");
    e.I32(0);
    e.U32(1);
    e.I32(2);
    const uint8_t entry3[12] = {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t entry10[20] = {10, 0, 0, 0, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6};
    e.Raw(entry3, 12);
    e.Raw(entry10, 20);
    auto* shape = static_cast<CalloutItem*>(doc.GetLayer(1)->pData);
    CalloutRecord shapeRecord = shape->record;
    shapeRecord.SetU32<24>(1);                                // name
    shapeRecord.SetI32<64>(11);                               // text length
    shapeRecord.SetU32<68>(1);                                // text
    shapeRecord.SetI32<176>(3);                               // point count
    shapeRecord.SetU32<180>(1);                               // points
    shapeRecord.SetU32<188>(0);                               // no picture path
    shapeRecord.SetI32<216>(int32_t(std::strlen(kRectanglePath))); // path data length
    shapeRecord.SetU32<220>(1);                               // path data
    e.Raw(shapeRecord.Bytes(), 568);
    for (int32_t v : {1, 2, 30, 4, -5, 60})
        e.I32(v);
    // The picture at the bottom: pixel format, width, height, byte count, rows.
    e.Layer(0, -1, true, true, whole, 0, 1, false);
    e.Text("Photo");
    e.I32(int32_t(PixelFormat32bppARGB));
    e.I32(7);
    e.I32(5);
    e.I32(7 * 4 * 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            e.U32(uint32_t(x == 0 ? 0 : (x == 1 ? 128 : 255)) << 24 | uint32_t(10 * x) << 16 | uint32_t(20 * y) << 8 |
                  200u);
    const Bytes written = ReadBytes(path);
    ASSERT_EQ(written.size(), e.bytes.size());
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], e.bytes[i]) << "first difference at offset " << i;

    // Saving again gives the same bytes.
    ASSERT_EQ(doc.SaveProject(path), 0);
    EXPECT_EQ(ReadBytes(path), written);
}

TEST_F(VidmeldProjFileTest, EveryFieldComesBack)
{
    TempFolder temp("vmx");
    CVidmeldProjMan doc;
    BuildDocument(doc);
    const CString path = temp.File("poster.vmx");
    ASSERT_EQ(doc.SaveProject(path), 0);

    CVidmeldProjMan loaded;
    ASSERT_EQ(loaded.LoadProject(path), 0);
    EXPECT_STREQ(loaded.m_pszName, "Poster");
    EXPECT_EQ(loaded.m_nWidth, 40);
    EXPECT_EQ(loaded.m_nHeight, 30);
    EXPECT_EQ(loaded.m_crBackground, 0xFF112233u);
    ASSERT_EQ(loaded.LayerCount(), 3);
    EXPECT_EQ(loaded.m_nCurLayer, -1);
    EXPECT_EQ(loaded.m_pShapeKindIds, &app.m_projManager.m_shapeIds) << "the application's shape library";
    for (int i = 0; i < 3; ++i) {
        const ImageLayer* a = doc.GetLayer(i);
        const ImageLayer* b = loaded.GetLayer(i);
        EXPECT_EQ(a->nKind, b->nKind);
        EXPECT_EQ(a->nToolId, b->nToolId);
        EXPECT_STREQ(a->pszName, b->pszName);
        EXPECT_EQ(0, std::memcmp(a->rcPos, b->rcPos, sizeof a->rcPos));
        EXPECT_EQ(a->nValueCount, b->nValueCount);
        EXPECT_EQ(a->nAngle, b->nAngle);
        EXPECT_EQ(a->bVisible, b->bVisible);
    }
    // Text.
    auto* text = static_cast<TextEffectItem*>(loaded.GetLayer(0)->pData);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Text");
    EXPECT_EQ(text->record.FontFace(), "System");
    EXPECT_EQ(text->record.FillColour(), 0xFFFFFFu);
    EXPECT_FALSE(text->motion) << "no motion or style from a file";
    // Shape, with its values, style entries, points and texts.
    const ImageLayer* box = loaded.GetLayer(1);
    ASSERT_EQ(box->nValueCount, 2);
    EXPECT_EQ(box->pValues[0], 7);
    EXPECT_EQ(box->pValues[1], -9);
    ASSERT_NE(box->pStyle, nullptr);
    ASSERT_EQ(box->pStyle->count, 2);
    EXPECT_EQ(LayerStyleEntryType(box->pStyle->entries[0]), 3);
    EXPECT_EQ(box->pStyle->entries[0]->bytes[11], 8);
    EXPECT_EQ(LayerStyleEntryType(box->pStyle->entries[1]), 10);
    EXPECT_EQ(box->pStyle->entries[1]->bytes[19], 6);
    auto* shape = static_cast<CalloutItem*>(box->pData);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->record.KindIdentifier(), kRectangleKind);
    ASSERT_EQ(shape->points.size(), 3u);
    EXPECT_EQ(shape->points[2].x, -5);
    EXPECT_EQ(shape->points[2].y, 60);
    EXPECT_EQ(shape->text, "Hello there") << "callout texts survive";
    EXPECT_EQ(shape->name, "Callout");
    EXPECT_EQ(shape->svgPath, kRectanglePath);
    // Picture: same format, size and pixels (alpha 0 and 128 kept).
    auto* before = static_cast<Gdiplus::Bitmap*>(doc.GetLayer(2)->pData);
    auto* after = static_cast<Gdiplus::Bitmap*>(loaded.GetLayer(2)->pData);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetPixelFormat(), PixelFormat32bppARGB);
    ASSERT_EQ(after->GetWidth(), 7u);
    ASSERT_EQ(after->GetHeight(), 5u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            Gdiplus::Color p, q;
            before->GetPixel(x, y, &p);
            after->GetPixel(x, y, &q);
            ASSERT_EQ(p.GetValue(), q.GetValue()) << x << "," << y;
        }

    // Saving the loaded document gives the same file.
    ASSERT_EQ(loaded.SaveProject(temp.File("again.vmx")), 0);
    EXPECT_EQ(ReadBytes(temp.File("again.vmx")), ReadBytes(path));

    // Without the texts beside the file a shape takes its path data from the
    // shape library by its kind.
    fs::remove(temp.Path() / "poster.vmxt");
    CVidmeldProjMan bare;
    ASSERT_EQ(bare.LoadProject(path), 0);
    auto* bareShape = static_cast<CalloutItem*>(bare.GetLayer(1)->pData);
    EXPECT_EQ(bareShape->svgPath, kRectanglePath);
    EXPECT_EQ(bareShape->text, "");
    EXPECT_EQ(bareShape->record.U32<68>(), 0u);
}

TEST_F(VidmeldProjFileTest, OtherPixelFormatsLoadAsArgb)
{
    TempFolder temp("vmx");
    // A 3 x 2 picture in 24bppRGB with rows of 12 bytes (stride above the row).
    Expected e;
    e.bytes.assign(520, 0);
    for (int32_t v : {0, 3, 2, 0})
        e.I32(v);
    e.U32(0);
    e.I32(0);
    e.I32(1);
    const float whole[4] = {0, 0, 100, 100};
    e.Layer(0, -1, false, true, whole, 0, 1, false);
    e.I32(0);
    e.I32(int32_t(PixelFormat24bppRGB));
    e.I32(3);
    e.I32(2);
    e.I32(24);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t bgr[3] = {uint8_t(x * 50), uint8_t(y * 100), 250};
            e.Raw(bgr, 3);
        }
        e.Raw("\0\0\0", 3);
    }
    WriteBytes(temp.File("rgb.vmx"), e.bytes);
    CVidmeldProjMan doc;
    ASSERT_EQ(doc.LoadProject(temp.File("rgb.vmx")), 0);
    ASSERT_EQ(doc.LayerCount(), 1);
    auto* picture = static_cast<Gdiplus::Bitmap*>(doc.GetLayer(0)->pData);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPixelFormat(), PixelFormat32bppARGB);
    Gdiplus::Color c;
    picture->GetPixel(2, 1, &c);
    EXPECT_EQ(c.GetValue(), 0xFFFA6464u);
    EXPECT_EQ(doc.GetLayer(0)->pszName, nullptr);
}

// A file that ends or breaks inside: -1, the layers before the damage kept
// (a kept shape with its texts from beside the file), and no single
// allocation larger than the files read. The shape texts stand beside the
// damaged file: looking up an absent one reads its folder, which takes a
// folder buffer whatever the file holds.
TEST_F(VidmeldProjFileTest, DamagedFilesKeepWhatCameBefore)
{
    TempFolder temp("vmx");
    CVidmeldProjMan doc;
    BuildDocument(doc);
    const CString path = temp.File("poster.vmx");
    ASSERT_EQ(doc.SaveProject(path), 0);
    const Bytes whole = ReadBytes(path);
    const Bytes shapeTexts = ReadBytes(temp.File("poster.vmxt"));
    WriteBytes(temp.File("cut.vmxt"), shapeTexts);
    const CString cut = temp.File("cut.vmx");

    // Offsets where the layers end: 520 + 20 + 4 + 6 + 4 = 554 is the first.
    size_t layerEnds[3];
    {
        size_t at = 554;
        at += 60 + 4 + 4 + 428 + 4 + 4; // text layer
        layerEnds[0] = at;
        at += 60 + 8 + 4 + 3 + 12 + 12 + 20 + 568 + 24; // shape
        layerEnds[1] = at;
        layerEnds[2] = whole.size();
        ASSERT_EQ(at + 60 + 4 + 5 + 16 + 140, whole.size());
    }
    for (size_t size = 521; size < whole.size(); ++size) {
        WriteBytes(cut, Bytes(whole.begin(), whole.begin() + long(size)));
        CVidmeldProjMan loaded;
        testalloc::LargestAllocation largest;
        ASSERT_EQ(loaded.LoadProject(cut), -1) << size;
        EXPECT_LE(largest.Stop(), std::max(size, shapeTexts.size())) << size;
        const int complete = int(std::count_if(layerEnds, layerEnds + 3, [&](size_t end) { return end <= size; }));
        ASSERT_EQ(loaded.LayerCount(), complete) << size;
        if (complete >= 2) {
            auto* kept = static_cast<CalloutItem*>(loaded.GetLayer(1)->pData);
            ASSERT_NE(kept, nullptr) << size;
            EXPECT_EQ(kept->text, "Hello there") << size;
        }
    }

    // Fields that no file can justify.
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    };
    const size_t text = 554, shape = layerEnds[0], picture = layerEnds[1];
    const size_t pictureData = picture + 60 + 4 + 5;
    const Case cases[] = {
        {"canvas width 0", 524, 0},
        {"negative canvas width", 524, -1},
        {"canvas height 0", 528, 0},
        {"negative canvas height", 528, -640},
        {"name length", 540, 0x7FFFFFFF},
        {"negative name length", 540, -1},
        {"layer count", 554 - 4, 0x7FFFFFFF},
        {"negative layer count", 554 - 4, -2},
        {"layer name length", text + 60, 0x7FFFFFF0},
        {"text length", text + 60 + 8 + 428, 0x7FFFFFF0},
        {"negative text length", text + 60 + 8 + 428, -3},
        {"value count", shape + 44, 0x40000000},
        {"style entry count", shape + 60 + 8 + 7 + 8, 0x7FFFFFFF},
        {"negative style entry count", shape + 60 + 8 + 7 + 8, -1},
        {"style entry type", shape + 60 + 8 + 7 + 12, 11},
        {"point count", shape + 60 + 8 + 7 + 12 + 32 + 176, 0x20000000},
        {"negative point count", shape + 60 + 8 + 7 + 12 + 32 + 176, -1},
        {"picture height 0", pictureData + 8, 0},
        {"picture width 0", pictureData + 4, 0},
        {"huge picture", pictureData + 4, 0x7FFFFFFF},
        {"byte count beyond the file", pictureData + 12, 0x7FFFFFFF},
        {"byte count the height does not divide", pictureData + 12, 139},
        {"rows shorter than the width", pictureData + 12, 135},
        {"indexed format", pictureData, int32_t(PixelFormat8bppIndexed)},
        {"unknown format", pictureData, 0x12345},
        {"kind with data but no layout", shape, 7},
    };
    for (const Case& c : cases) {
        Bytes damaged = whole;
        for (int i = 0; i < 4; ++i)
            damaged[c.offset + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        WriteBytes(cut, damaged);
        CVidmeldProjMan loaded;
        testalloc::LargestAllocation largest;
        EXPECT_EQ(loaded.LoadProject(cut), -1) << c.what;
        EXPECT_LE(largest.Stop(), std::max(damaged.size(), shapeTexts.size())) << c.what;
    }

    // Sides beyond the picture limit, with every byte in the file.
    Expected wide;
    wide.bytes.assign(520, 0);
    for (int32_t v : {0, 1, 1, 0, 0, 0, 1})
        wide.I32(v);
    const float all[4] = {0, 0, 100, 100};
    wide.Layer(0, -1, false, true, all, 0, 1, false);
    wide.I32(0);
    wide.I32(int32_t(PixelFormat32bppARGB));
    wide.I32(70000);
    wide.I32(1);
    wide.I32(280000);
    wide.bytes.resize(wide.bytes.size() + 280000, 0xFF);
    WriteBytes(cut, wide.bytes);
    CVidmeldProjMan loaded;
    EXPECT_EQ(loaded.LoadProject(cut), -1);
    EXPECT_EQ(loaded.LayerCount(), 0);
}

// Runs the call in a child process that may write files of at most limit
// bytes; the call's result, or -2 when the child did not end by itself.
int RunWithFileLimit(rlim_t limit, const std::function<int()>& call)
{
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit cap{limit, limit};
        setrlimit(RLIMIT_FSIZE, &cap);
        _exit(call() == -1 ? 1 : 0);
    }
    int status = 0;
    for (int waited = 0; waited < 3000; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? (WEXITSTATUS(status) == 1 ? -1 : 0) : -2;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -2;
}

TEST_F(VidmeldProjFileTest, AFailedWriteKeepsTheOldFiles)
{
    TempFolder temp("vmx");
    CVidmeldProjMan doc;
    BuildDocument(doc);
    const CString path = temp.File("poster.vmx");
    ASSERT_EQ(doc.SaveProject(path), 0);
    ASSERT_EQ(doc.ExportImage(temp.File("poster.png"), 1, 40, 30), 0);
    const Bytes project = ReadBytes(path), texts = ReadBytes(temp.File("poster.vmxt"));
    const Bytes picture = ReadBytes(temp.File("poster.png"));

    Gdiplus::Bitmap large(300, 300, PixelFormat32bppARGB);
    doc.AddLayer(Desc(0, "Large", &large));
    EXPECT_EQ(RunWithFileLimit(64 * 1024, [&] { return doc.SaveProject(path); }), -1);
    EXPECT_EQ(RunWithFileLimit(1024, [&] { return doc.ExportImage(temp.File("poster.png"), 0, 400, 300); }), -1);
    EXPECT_EQ(ReadBytes(path), project);
    EXPECT_EQ(ReadBytes(temp.File("poster.vmxt")), texts);
    EXPECT_EQ(ReadBytes(temp.File("poster.png")), picture);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 3)
        << "no working file left beside them";
    EXPECT_EQ(doc.SaveProject(""), -1);
}

// The project save and the picture export failing at their last steps:
// files limited to one byte short of the whole (the writer's closing
// bytes), every rename failing (the final rename), and the target on
// another file system (a quarter of the whole there). Each reports the
// failure and leaves the old files alone, with nothing beside them.
TEST_F(VidmeldProjFileTest, AFailedLastStepKeepsTheOldFiles)
{
    enum Step { kOneByteShort, kRename, kOtherFileSystem };
    struct Row {
        const char* what;
        const char* file;
        std::function<int(CVidmeldProjMan&, const CString&)> write;
    };
    const Row rows[] = {
        {"project", "poster.vmx", [](CVidmeldProjMan& doc, const CString& path) { return doc.SaveProject(path); }},
        {"picture export", "poster.png",
         [](CVidmeldProjMan& doc, const CString& path) { return doc.ExportImage(path, 1, 300, 200); }},
    };
    // A memory file system, if the machine has one apart from the temporary folder's.
    fs::path other;
    struct stat ours {}, theirs {};
    if (stat(fs::temp_directory_path().c_str(), &ours) == 0 && stat("/dev/shm", &theirs) == 0 &&
        theirs.st_dev != ours.st_dev)
        other = "/dev/shm";
    for (const Row& row : rows)
        for (const Step step : {kOneByteShort, kRename, kOtherFileSystem}) {
            if (step == kOtherFileSystem && other.empty())
                continue;
            const std::string label = std::string(row.what) + " " + std::to_string(int(step));
            TempFolder temp("vmxlast", step == kOtherFileSystem ? other : fs::path());
            CVidmeldProjMan doc;
            BuildDocument(doc);
            Gdiplus::Bitmap large(120, 120, PixelFormat32bppARGB);
            doc.AddLayer(Desc(0, "Large", &large));
            const CString path = temp.File(row.file);
            // The whole, then the old files as they stand before the failing write.
            ASSERT_EQ(row.write(doc, path), 0) << label;
            const uintmax_t whole = fs::file_size(testfiles::HostSpelling(path));
            WriteBytes(path, {1, 2, 3});
            const auto before = std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator());
            const std::map<std::string, Bytes> old = [&] {
                std::map<std::string, Bytes> files;
                for (const auto& entry : fs::directory_iterator(temp.Path()))
                    files[entry.path().filename().string()] = ReadBytes(CString(entry.path().string()));
                return files;
            }();
            rlim_t limit = 0;
            bool renames = true;
            if (step == kOneByteShort)
                limit = static_cast<rlim_t>(whole - 1);
            else if (step == kOtherFileSystem)
                limit = static_cast<rlim_t>(whole / 4);
            else
                renames = false;
            EXPECT_EQ(RunInChild(
                          [&] {
                              if (!renames && !FailRenames())
                                  return 124;
                              return row.write(doc, path) == 0 ? 1 : 0;
                          },
                          limit, 30),
                      0)
                << label;
            EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), before)
                << label << ": nothing left beside them";
            for (const auto& [name, bytes] : old)
                EXPECT_EQ(ReadBytes(temp.File(name.c_str())), bytes) << label << " " << name;
        }
}

// The project and its shape texts are replaced together: a save that fails
// in either file, or at either rename, leaves the previous pair as it was
// and nothing beside it.
TEST_F(VidmeldProjFileTest, AFailedSaveOfEitherFileKeepsTheOldPair)
{
    struct Row {
        const char* what;
        // Changes the saved document before the failing save.
        std::function<void(CVidmeldProjMan&)> change;
        // Read-only before the save ("" for none).
        const char* readOnly;
        rlim_t limit;
    };
    const CString longText(std::string(200000, 'x').c_str());
    auto newTexts = [&](CVidmeldProjMan& doc) {
        static_cast<CalloutItem*>(doc.GetLayer(1)->pData)->SetText(longText + "y");
    };
    auto noShapes = [](CVidmeldProjMan& doc) { doc.DeleteLayer(1); };
    const Row rows[] = {
        {"shape texts past the size limit, the project within it", newTexts, "", 64 * 1024},
        {"the project cannot take its place after the texts did", newTexts, "poster.vmx", 0},
        {"the texts cannot take their place", newTexts, "poster.vmxt", 0},
        {"the texts are to go but the project cannot take its place", noShapes, "poster.vmx", 0},
    };
    for (const Row& row : rows) {
        TempFolder temp("vmxpair");
        CVidmeldProjMan doc;
        BuildDocument(doc);
        static_cast<CalloutItem*>(doc.GetLayer(1)->pData)->SetText(longText);
        const CString path = temp.File("poster.vmx");
        ASSERT_EQ(doc.SaveProject(path), 0) << row.what;
        const Bytes project = ReadBytes(path), texts = ReadBytes(temp.File("poster.vmxt"));
        ASSERT_LT(project.size(), 64u * 1024) << row.what;
        ASSERT_GT(texts.size(), 64u * 1024) << row.what;

        row.change(doc);
        if (*row.readOnly)
            fs::permissions(temp.Path() / row.readOnly, fs::perms::owner_write | fs::perms::group_write |
                                                            fs::perms::others_write,
                            fs::perm_options::remove);
        EXPECT_EQ(RunInChild([&] { return doc.SaveProject(path) == 0 ? 1 : 0; }, row.limit, 30), 0) << row.what;
        EXPECT_EQ(ReadBytes(path), project) << row.what;
        EXPECT_EQ(ReadBytes(temp.File("poster.vmxt")), texts) << row.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 2)
            << row.what << ": no working file left beside them";

        // The same save without the obstacle replaces both.
        fs::permissions(temp.Path() / "poster.vmx", fs::perms::owner_write, fs::perm_options::add);
        fs::permissions(temp.Path() / "poster.vmxt", fs::perms::owner_write, fs::perm_options::add);
        ASSERT_EQ(doc.SaveProject(path), 0) << row.what;
        CVidmeldProjMan loaded;
        ASSERT_EQ(loaded.LoadProject(path), 0) << row.what;
        ASSERT_EQ(loaded.LayerCount(), doc.LayerCount()) << row.what;
        if (doc.LayerCount() == 3)
            EXPECT_EQ(static_cast<CalloutItem*>(loaded.GetLayer(1)->pData)->text, longText + "y") << row.what;
        else
            EXPECT_FALSE(fs::exists(temp.Path() / "poster.vmxt")) << row.what;
    }
}

} // namespace
