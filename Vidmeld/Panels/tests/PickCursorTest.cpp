// The picking cursor that the clip video settings hand their colour
// choosers: shipped enciphered in the program folder, loadable from there.
#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

TEST(PickCursorData, ShipsEncipheredAndLoads)
{
    const CString shipped = CString(VM_PROGRAM_DIR) + "\\Datas\\Cursors\\Images\\pick.cur";
    const testfiles::Bytes bytes = testfiles::ReadBytes(shipped);
    ASSERT_EQ(bytes.size(), 4286u) << "one 32 x 32 cursor";
    const testfiles::Bytes plainStart{0, 0, 2, 0, 1, 0};
    EXPECT_NE(testfiles::Bytes(bytes.begin(), bytes.begin() + 6), plainStart) << "enciphered, not the plain cursor";
    HCURSOR cursor = LoadEncryptedCursor(shipped);
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_EQ(info.yHotspot, 29u) << "the dropper's tip";
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    ::DestroyCursor(cursor);
}

} // namespace
