// Animated cursor files: the first "icon" frame of a RIFF "ACON" file loads
// as the cursor; damaged files (chunks longer than what holds them, no
// frames, frames that are no icon files) load nothing.
#include "Platform/Window/Cursors.h"
#include "Platform/Window/ResourceLoaders.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testfiles::Bytes;

namespace {

// Appends the value low byte first, the order RIFF and icon files use: 40 becomes 28 00 00 00 in
// hex.
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// The size field counts the body alone. An odd body gets a zero pad byte after it that the size
// leaves out, so the 3-byte frame below is stored with size 3 in a 12-byte chunk.
Bytes Chunk(const std::string& id, const Bytes& body)
{
    Bytes b(id.begin(), id.end());
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// A cursor file of one 2 x 2 32-bit image with the given hotspot.
Bytes CursorFile(uint16_t hotX, uint16_t hotY)
{
    Bytes dib;
    Put32(dib, 40);
    Put32(dib, 2);
    // Twice the picture's height, as an icon's bitmap counts its colour rows and its mask rows
    // together.
    Put32(dib, 4);
    Put16(dib, 1);
    Put16(dib, 32);
    // 16 header bytes are written so far; the other 24 stay zero.
    dib.resize(40, 0);
    for (int i = 0; i < 4; ++i)
        Put32(dib, 0xFF0000FFu);
    // The mask: two rows of one bit per pixel, each padded to 4 bytes.
    dib.resize(dib.size() + 8, 0);
    Bytes file;
    Put16(file, 0);
    Put16(file, 2);
    Put16(file, 1);
    file.insert(file.end(), {2, 2, 0, 0});
    Put16(file, hotX);
    Put16(file, hotY);
    Put32(file, static_cast<uint32_t>(dib.size()));
    // The image starts after the 6-byte file header and one 16-byte directory entry.
    Put32(file, 22);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

Bytes Header(uint32_t flags)
{
    Bytes h;
    // The header's own size: nine 4-byte fields.
    Put32(h, 36);
    Put32(h, 2); // frames
    Put32(h, 2); // steps
    for (int i = 0; i < 4; ++i)
        Put32(h, 0);
    Put32(h, 10); // rate
    Put32(h, flags);
    return h;
}

Bytes Animated(const Bytes& anih, const std::vector<Bytes>& frames)
{
    // The list type is part of the body, so the LIST size covers it; the same holds for ACON
    // below.
    Bytes list{'f', 'r', 'a', 'm'};
    for (const Bytes& frame : frames) {
        const Bytes chunk = Chunk("icon", frame);
        list.insert(list.end(), chunk.begin(), chunk.end());
    }
    Bytes body{'A', 'C', 'O', 'N'};
    for (const Bytes& chunk : {Chunk("anih", anih), Chunk("LIST", list)})
        body.insert(body.end(), chunk.begin(), chunk.end());
    return Chunk("RIFF", body);
}

HCURSOR LoadFrom(const testfiles::TempFolder& folder, const Bytes& bytes)
{
    const CString path = folder.File("X.ANI");
    testfiles::WriteBytes(path, bytes);
    return LoadCursorFromFileA(path);
}

TEST(AnimatedCursor, FirstFrameLoadsAsTheCursor)
{
    testfiles::TempFolder folder;
    // The two frames differ only in their hotspots, so the hotspot checked below tells which one
    // was loaded.
    HCURSOR cursor = LoadFrom(folder, Animated(Header(1), {CursorFile(1, 0), CursorFile(0, 1)}));
    ASSERT_NE(cursor, nullptr);
    auto picture = GetCursorPicture(cursor);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(picture->hotspot.x, 1);
    EXPECT_EQ(picture->hotspot.y, 0);
    DestroyCursor(cursor);
}

TEST(AnimatedCursor, DamagedFilesLoadNothing)
{
    testfiles::TempFolder folder;
    const Bytes good = Animated(Header(1), {CursorFile(1, 0)});
    Bytes longFrame = good;
    // The frame is the file's last 86 bytes, an even size without padding, and its size field lies
    // just before. Changing the low byte turns 86 into 255.
    longFrame[good.size() - CursorFile(1, 0).size() - 4] = 0xFF; // the frame's size runs past its list
    // The RIFF, LIST and icon sizes now all reach 10 bytes past the end.
    Bytes cut(good.begin(), good.end() - 10);
    const Bytes cases[] = {
        Animated(Header(0), {CursorFile(1, 0)}), // frames of raw bitmaps
        Animated(Header(1), {}),
        Animated(Header(1), {Bytes{1, 2, 3}}),
        longFrame,
        cut,
        Bytes{'R', 'I', 'F', 'F'},
    };
    for (const Bytes& bytes : cases) {
        HCURSOR cursor = LoadFrom(folder, bytes);
        EXPECT_EQ(cursor, nullptr);
        if (cursor)
            DestroyCursor(cursor);
    }
}

} // namespace
