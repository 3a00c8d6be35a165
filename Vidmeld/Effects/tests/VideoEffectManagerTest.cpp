/*
 * Checks the default parameter blocks of video effects and the dispatch of a render call by effect
 * id. Tables here spell out the expected bytes independently of the manager, and the tests compare
 * the two byte for byte. For the dispatch, a manager gets recording entries that log each call in
 * g_calls, which a test clears before the calls it counts. Other tests take blocks through a saved
 * zoom-pan file, read fields past a block's end, and use CFrameEffects through its service
 * interface.
 */
#include "Vidmeld/Effects/FrameEffects.h"
#include "Vidmeld/Effects/VideoEffectManager.h"

#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/QorProjManager.h"

#include "Platform/Gdi/WinGdi.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// One field of a default block: offset, width in bytes (1 or 4; 'f' a
// float) and value; every byte not named is zero.
struct Field {
    size_t offset;
    char type; // 'b' byte, 'i' int32, 'f' float
    // A double holds each 32-bit integer exactly, signed or unsigned, so one member serves all
    // three types.
    double value;
};

// The ids of a row share one block. The size is given apart from the fields because zero bytes are
// not listed: id 92 has 4 bytes and no field at all.
struct BlockRow {
    std::vector<int> ids;
    size_t size;
    std::vector<Field> fields;
};

// The default blocks as the effect table gives them (reference slots: 1
// set, 0 null).
std::vector<BlockRow> DefaultBlockTable()
{
    std::vector<int> textures = {13, 16, 18, 50, 76, 77, 78, 79, 80, 85, 86};
    for (int id = 20; id <= 43; ++id)
        textures.push_back(id);
    std::vector<int> shapes;
    for (int id = 614; id <= 623; ++id)
        shapes.push_back(id);
    // An id in no row is expected to have no block, except 601: its block depends on the machine's
    // default font, so the test adds it from ExpectedTextRecord. A new effect with a default block
    // needs a row here.
    return {
        {{0}, 24, {{0, 'b', 100}, {1, 'b', 100}, {2, 'b', 90}, {3, 'b', 85}, {4, 'b', 80}, {5, 'b', 255}}},
        {{3}, 16, {{0, 'i', 0x007C8976}, {4, 'i', 0x00FFFFFF}, {8, 'i', 16}, {12, 'b', 40}}},
        {{4}, 12, {{0, 'i', 10}, {4, 'i', 8}, {8, 'i', 8}}},
        {{5}, 16, {{0, 'i', 5}, {4, 'i', 5}, {8, 'i', 20}, {12, 'i', 15}}},
        {{7}, 4, {{0, 'i', 250}}},
        {{8}, 8, {{0, 'i', 3}, {4, 'i', 3}}},
        {{9}, 12, {{0, 'i', 40}, {4, 'i', 50}, {8, 'i', 50}}},
        {{10}, 12, {{0, 'i', 40}, {4, 'i', 20}, {8, 'i', 10}}},
        {{11}, 4, {{0, 'i', 10}}},
        {textures, 20, {{0, 'i', 1}}},
        {{15}, 16, {{0, 'i', 11}}},
        // Sprite list, column set, no sprite "16", the name, sizes, count.
        {{17}, 28, {{0, 'i', 1}, {4, 'i', 1}, {8, 'i', 0}, {12, 'i', 1}, {16, 'i', 30}, {20, 'i', 30}, {24, 'i', 200}}},
        {{19}, 8, {{0, 'i', double(0xFF000000u)}, {4, 'i', double(0xFFFFFFFFu)}}},
        {{46}, 4, {{0, 'i', 100}}},
        {{51}, 4, {{0, 'i', 32}}},
        {{52}, 4, {{0, 'i', 6}}},
        {{53}, 4, {{0, 'i', 4}}},
        {{54}, 4, {{0, 'i', 50}}},
        {{55, 56}, 4, {{0, 'i', 60}}},
        {{63}, 8, {{0, 'b', 63}, {4, 'i', 30}}},
        {{64}, 8, {{0, 'b', 64}, {4, 'i', 30}}},
        {{66, 67}, 8, {{4, 'i', 200}}},
        {{69}, 12, {{0, 'i', 10}}},
        {{70}, 8, {{0, 'i', 20}, {4, 'i', 20}}},
        {{71}, 8, {{0, 'i', -50}}},
        {{81}, 8, {{0, 'i', 200}}},
        {{82}, 4, {{0, 'i', 80}}},
        {{83}, 4, {{0, 'i', 10}}},
        {{84}, 24, {{0, 'i', 10}, {8, 'i', 5}, {12, 'i', 2}, {16, 'i', 20}, {20, 'i', 500}}},
        {{87}, 20, {{0, 'i', 500}, {4, 'i', 10}, {8, 'i', 20}, {12, 'i', 20}, {16, 'i', 10}}},
        {{88}, 12, {{0, 'i', 30}, {4, 'i', 10}, {8, 'i', 1}}},
        {{89}, 12, {{0, 'i', 10}, {4, 'i', 20}, {8, 'i', 1}}},
        {{90}, 8, {{0, 'i', 2}, {4, 'i', 5}}},
        {{92}, 4, {}},
        {{93}, 1, {{0, 'b', 1}}},
        {{94}, 8, {{0, 'i', 30}}},
        {{95}, 20, {{0, 'i', 10}, {4, 'i', -10}, {16, 'i', 1}}},
        {{96}, 8, {{0, 'i', 30}, {4, 'i', 30}}},
        {{97}, 4, {{0, 'i', 30}}},
        {{98}, 4, {{0, 'i', 3}}},
        {{99}, 12, {{0, 'f', 2.0}, {4, 'i', 50}, {8, 'i', 50}}},
        {{100}, 8, {{4, 'i', 30}}},
        {{101}, 8, {{4, 'i', 200}}},
        {{102, 103}, 12, {{0, 'i', 20}, {4, 'i', 20}, {8, 'i', 1}}},
        {{104}, 8, {{4, 'i', 100}}},
        {{105}, 12, {{0, 'i', 20}, {4, 'i', 20}, {8, 'i', 45}}},
        {{106}, 32, {{0, 'f', 10}, {4, 'f', 10}, {8, 'f', 80}, {12, 'f', 80}, {16, 'i', 20}, {20, 'i', 0x00FF00FF}, {24, 'i', 100}}},
        {{602}, 4, {{0, 'i', 14}}},
        {{610}, 28, {}},
        // No overlay picture; the copy of its (empty) path; 100; the rectangle.
        {{612}, 44, {{0, 'i', 0}, {4, 'i', 1}, {12, 'i', 100}, {28, 'i', 10}, {32, 'i', 10}, {36, 'i', 30}, {40, 'i', 30}}},
        {{613}, 32, {{0, 'f', 10}, {4, 'f', 10}, {8, 'f', 70}, {12, 'f', 15}, {16, 'i', 6}, {20, 'i', 0x00FF00FF}, {24, 'i', 100}}},
        {shapes, 100, {{0, 'f', 10}, {4, 'f', 10}, {8, 'f', 20}, {12, 'f', 20}, {16, 'i', 6}, {20, 'i', 0x00FF00FF},
                       {24, 'i', 100}, {80, 'i', 0x00FF00FF}}},
    };
}

// Lays the fields out low byte first on a zeroed block: 0x00FF00FF at offset 20 becomes FF 00 FF
// 00 in bytes 20 to 23.
Bytes Expected(const BlockRow& row)
{
    Bytes b(row.size, 0);
    for (const Field& f : row.fields) {
        uint32_t bits;
        if (f.type == 'f') {
            float v = float(f.value);
            // Copies the float's bits, not its value: 10.0 is 0x41200000 and gives 00 00 20 41.
            std::memcpy(&bits, &v, 4);
        } else {
            // The step through int64_t carries both ranges the table uses. A negative double cast
            // straight to uint32_t is undefined, and 0xFF000000 does not fit an int32_t; this way
            // -50 becomes 0xFFFFFFCE.
            bits = static_cast<uint32_t>(static_cast<int64_t>(f.value));
        }
        // The at call below throws for a byte past the row's size, so a wrong offset in the table
        // ends the test and writes nothing there.
        const size_t width = f.type == 'b' ? 1 : 4;
        for (size_t i = 0; i < width; ++i)
            b.at(f.offset + i) = static_cast<uint8_t>(bits >> (8 * i));
    }
    return b;
}

// The device-default font's LOGFONT at byte 12 of a zero-filled text record.
Bytes ExpectedTextRecord()
{
    LOGFONT font{};
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_GT(GetObject(GetStockObject(DEVICE_DEFAULT_FONT), sizeof(font), &font), 0);
    Bytes b(428, 0);
    // Five 4-byte numbers fill bytes 12 to 31, the eight flag bytes 32 to 39 and the face name 40
    // to 71, in the order of LOGFONT.
    const int32_t ints[5] = {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight};
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 4; ++i)
            b[12 + 4 * k + i] = static_cast<uint8_t>(static_cast<uint32_t>(ints[k]) >> (8 * i));
    const BYTE flags[8] = {font.lfItalic,       font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                           font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    std::memcpy(&b[32], flags, 8);
    std::memcpy(&b[40], font.lfFaceName, LF_FACESIZE);
    return b;
}

// A render table whose every entry records its call.
struct RenderCall {
    int entry = -1;
    CDC* target = nullptr;
    CRect rect;
    Gdiplus::Bitmap** frame = nullptr;
    const EffectParams* block = nullptr;
    // A copy made during the call, since the block object may not outlive it. The pointer above is
    // used only for the comparison with null.
    Bytes blockBytes;
    const CVideoEffectManager* manager = nullptr;
};
// Record is a plain function with no object to keep its calls in, so they gather here across
// tests; clear it before counting.
std::vector<RenderCall> g_calls;

// The template argument makes a separate function for each id, so a call tells which table entry
// it came through. The rectangle is copied as it stands at the call.
template <int Id> void Record(CDC* target, CRect* rect, Gdiplus::Bitmap** frame, const EffectParams* block)
{
    RenderCall call{Id, target, *rect, frame, block, {}, nullptr};
    if (block) {
        call.blockBytes.assign(block->Bytes(), block->Bytes() + block->Size());
        call.manager = block->Manager();
    }
    g_calls.push_back(call);
}

// The pack expands in order from 0, so an entry's place in the table equals the id it records.
template <int... Ids> RenderTable RecordingTable(std::integer_sequence<int, Ids...>)
{
    return RenderTable{&Record<Ids>...};
}

} // namespace

TEST(VideoEffectManager, DefaultBlocksFollowTheEffectTable)
{
    CVideoEffectManager manager;
    std::map<int, Bytes> expected;
    for (const BlockRow& row : DefaultBlockTable())
        for (int id : row.ids)
            expected[id] = Expected(row);
    expected[601] = ExpectedTextRecord();

    // Runs over -1 to 106 and 600 to 625, so ids without a block are tried too. Id 107 itself is
    // passed over here and asked for below.
    for (int id = -1; id <= 625; ++id) {
        if (id == 107)
            id = 600; // nothing between
        EffectParamBlock block;
        // No block can have the size -7, so finding it unchanged shows that size is not written
        // for an id without a block.
        int size = -7;
        manager.CreateDefaultEffectParams(&block, &size, id, 0);
        const auto row = expected.find(id);
        if (row == expected.end()) {
            EXPECT_EQ(nullptr, block) << "id " << id;
            EXPECT_EQ(-7, size) << "id " << id;
            continue;
        }
        ASSERT_NE(nullptr, block) << "id " << id;
        EXPECT_EQ(int(row->second.size()), size) << "id " << id;
        EXPECT_EQ(row->second, *block) << "id " << id;
    }
    // The default block list stays as the table tells: ids 107 and -1 have none.
    EXPECT_TRUE(manager.DefaultEffectParams(107).empty());
    EXPECT_TRUE(manager.DefaultEffectParams(624).empty());
}

TEST(VideoEffectManager, AnOldBlockIsReleasedEvenWhenTheIdHasNone)
{
    CVideoEffectManager manager;
    EffectParamBlock block;
    int size = 0;
    manager.CreateDefaultEffectParams(&block, &size, 17, 0);
    ASSERT_NE(nullptr, block);
    // A weak pointer watches the old block without keeping it alive; once expired, no owner is
    // left.
    std::weak_ptr<std::vector<uint8_t>> old = block;
    manager.CreateDefaultEffectParams(&block, &size, 1, 0); // frees the old block
    EXPECT_EQ(nullptr, block);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(28, size); // left as it was

    manager.CreateDefaultEffectParams(&block, &size, 15, 0);
    old = block;
    manager.CreateDefaultEffectParams(&block, &size, 93, 0);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(1, size);
}

TEST(VideoEffectManager, ZoomPanKeysWithBlocksSaveAndReloadByteForByte)
{
    testfiles::TempFolder folder;
    // Declared before project, which is given its address, so it is destroyed after it.
    CFrameEffects effects;
    CQorProjManager project;
    project.SetFrameEffects(&effects);

    std::vector<ZoomPanItem> list(1);
    list[0].record.SetLink("0F0E0D0C-0B0A-0908-0706-050403020100");
    int64_t start = 0;
    // Blocks of 20, 28, 32, 44 and 428 bytes, and id 1 with none, whose key goes without params.
    // The starts passed in run from 1000 to 6000.
    for (int id : {13, 17, 106, 612, 601, 1}) {
        ZoomPanKeyItem key;
        key.record.SetEffectId(id);
        key.record.SetDuration(5000);
        key.record.SetEffectName("effect");
        Bytes bytes = effects.CreateDefaultEffectParams(id);
        if (!bytes.empty())
            key.params = std::make_shared<Bytes>(bytes);
        project.InsertZoomPanKey(key, start += 1000, &list[0]);
    }
    const CString path = folder.File("zoom.dat");
    ASSERT_TRUE(project.SaveZoomPan(path, list));
    const Bytes saved = testfiles::ReadBytes(path);

    std::vector<ZoomPanItem> loaded;
    ASSERT_TRUE(project.LoadZoomPan(path, loaded));
    ASSERT_EQ(1u, loaded.size());
    ASSERT_EQ(6u, loaded[0].keys.size());
    for (size_t k = 0; k < 6; ++k) {
        const ZoomPanKeyItem& key = loaded[0].keys[k];
        const Bytes expected = effects.CreateDefaultEffectParams(key.record.EffectId());
        EXPECT_EQ(int(expected.size()), key.record.ParamSize());
        if (expected.empty())
            EXPECT_TRUE(!key.params || key.params->empty());
        else
            EXPECT_EQ(expected, *key.params) << "id " << key.record.EffectId();
    }
    // The loaded list, written again, must match the file, which also covers what the checks above
    // leave out.
    EXPECT_EQ(saved, WriteZoomPanList(loaded));

    // Slots of a block read from a file are never addresses: junk in them,
    // or a block cut short, dispatches safely.
    CRect rect(0, 0, 64, 48);
    Gdiplus::Bitmap picture(64, 48, PixelFormat32bppARGB);
    Gdiplus::Bitmap* frame = &picture;
    for (ZoomPanKeyItem& key : loaded[0].keys) {
        // Read as little-endian integers the four bytes are 0xDEADBEEF, so counts and sizes in the
        // block turn to junk along with the reference slots.
        if (key.params)
            for (size_t i = 0; i + 4 <= key.params->size(); i += 4)
                std::memcpy(key.params->data() + i, "\xEF\xBE\xAD\xDE", 4);
        effects.RenderEffect(key.record.EffectId(), nullptr, &rect, &frame, key.params.get());
        const Bytes cut(3, 0xAB);
        effects.RenderEffect(key.record.EffectId(), nullptr, &rect, &frame, &cut);
    }
    EXPECT_EQ(&picture, frame);
}

TEST(VideoEffectManager, DispatchReachesTheEntryOfTheIdWithItsArguments)
{
    CVideoEffectManager program;
    EXPECT_EQ(size_t(kVideoEffectCount), program.Table().size());
    EXPECT_EQ(107, kVideoEffectCount);
    for (RenderFunction entry : program.Table())
        EXPECT_NE(nullptr, entry);

    CVideoEffectManager manager(RecordingTable(std::make_integer_sequence<int, kVideoEffectCount>()));
    Gdiplus::Bitmap picture(8, 8, PixelFormat32bppARGB);
    Gdiplus::Bitmap* frame = &picture;
    // An address to compare, not an object: the recording entries store it and do not follow it.
    // It must not reach the entries of program, which get null below.
    CDC* target = reinterpret_cast<CDC*>(0x10);
    const Bytes block = {1, 2, 3, 4, 5, 6, 7};

    // Ids 0 to 106 are in the table. 601 has a default block but no entry, so it is not drawn, and
    // neither are the ids on either side of the range.
    struct Case {
        int id;
        bool drawn;
    } cases[] = {{0, true}, {17, true}, {93, true}, {106, true}, {107, false}, {601, false}, {-1, false}, {1000, false}};
    for (const Case& c : cases) {
        g_calls.clear();
        CRect rect(320, 240, 640, 480);
        manager.RenderEffect(c.id, target, &rect, &frame, &block);
        ASSERT_EQ(c.drawn ? 1u : 0u, g_calls.size()) << c.id;
        if (!c.drawn)
            continue;
        EXPECT_EQ(c.id, g_calls[0].entry);
        EXPECT_EQ(target, g_calls[0].target);
        EXPECT_EQ(CRect(320, 240, 640, 480), g_calls[0].rect);
        EXPECT_EQ(&frame, g_calls[0].frame);
        // Seven bytes, a size no default block has, arrive unchanged: the dispatch does not fit a
        // block to its id.
        EXPECT_EQ(block, g_calls[0].blockBytes);
        EXPECT_EQ(&manager, g_calls[0].manager);
    }
    // No block, or an empty one: the entry gets null.
    g_calls.clear();
    CRect rect(0, 0, 8, 8);
    const Bytes empty;
    manager.RenderEffect(1, target, &rect, &frame, &empty);
    manager.RenderEffect(2, target, &rect, &frame, static_cast<const Bytes*>(nullptr));
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(nullptr, g_calls[0].block);
    EXPECT_EQ(nullptr, g_calls[1].block);

    // The program's own entries leave the frame as it was.
    Gdiplus::Bitmap before(8, 8, PixelFormat32bppARGB);
    for (int id = 0; id < kVideoEffectCount; ++id) {
        const Bytes defaults = program.DefaultEffectParams(id);
        program.RenderEffect(id, nullptr, &rect, &frame, &defaults);
    }
    EXPECT_EQ(&picture, frame);
}

TEST(VideoEffectManager, BlockFieldsOutsideTheBlockReadAsTheirFallback)
{
    const uint8_t bytes[6] = {0x78, 0x56, 0x34, 0x12, 0xFF, 0x80};
    const EffectParams block(bytes, sizeof bytes, nullptr);
    EXPECT_EQ(0x12345678, block.Int32(0));
    EXPECT_EQ(-1, block.Int8(4));
    EXPECT_EQ(0x80, block.UInt8(5));
    EXPECT_EQ(77, block.Int32(4, 77)); // would run past the end
    // Offset plus 4 would wrap round to 2 and look as if it were inside, so a bounds check must
    // not rely on that sum.
    EXPECT_EQ(5, block.Int32(SIZE_MAX - 1, 5));
    EXPECT_EQ(9, block.Int8(6, 9));
    EXPECT_FLOAT_EQ(1.5f, block.Float(3, 1.5f));
    // With a null pointer the size becomes 0, although 40 is passed, so each read falls back.
    const EffectParams none(nullptr, 40, nullptr);
    EXPECT_EQ(0u, none.Size());
    EXPECT_EQ(3, none.Int32(0, 3));
}

TEST(VideoEffectManager, TheProjectServiceReachesEveryFrameEffect)
{
    CFrameEffects effects;
    FrameEffectServices& service = effects;
    EXPECT_EQ(16u, service.CreateDefaultEffectParams(15).size());
    EXPECT_TRUE(service.CreateDefaultEffectParams(2).empty());
    EXPECT_EQ(CString(""), service.FirstMotionName());

    // Colour adjustment in place.
    Gdiplus::Bitmap frame(2, 2, PixelFormat32bppRGB);
    frame.SetPixel(0, 0, Gdiplus::Color(255, 10, 20, 30));
    Gdiplus::Bitmap* pointer = &frame;
    // The 100 is added to each channel: 10, 20, 30 become 110, 120, 130, or 6E, 78, 82.
    const ColourAdjustParams brighter{100, 0, 0, 0};
    service.AdjustFrameColours(nullptr, nullptr, &pointer, &brighter);
    Gdiplus::Color c;
    frame.GetPixel(0, 0, &c);
    EXPECT_EQ(0xFF6E7882u, c.GetValue());

    // The overlay with a flip, onto a canvas.
    Gdiplus::Bitmap canvas(4, 2, PixelFormat32bppARGB);
    Gdiplus::Bitmap picture(2, 1, PixelFormat32bppARGB);
    picture.SetPixel(0, 0, Gdiplus::Color(0xFFFF0000));
    picture.SetPixel(1, 0, Gdiplus::Color(0xFF0000FF));
    ClipPipSettings record;
    record.SetFlipHorizontal(1);
    // Two by one pixels, the picture's own size, so no scaling mixes the colours; the flip alone
    // puts blue on the left.
    const CRect placement(1, 1, 3, 2);
    {
        // Destroyed before the pixels are read, so that no drawing is still pending.
        Gdiplus::Graphics graphics(&canvas);
        service.DrawPipOverlay(&graphics, &placement, &picture, &record, nullptr,
                               effects.MaskPictures().get(), nullptr);
    }
    canvas.GetPixel(1, 1, &c);
    EXPECT_EQ(0xFF0000FFu, c.GetValue());
    canvas.GetPixel(2, 1, &c);
    EXPECT_EQ(0xFFFF0000u, c.GetValue());
}
