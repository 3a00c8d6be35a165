#include "Platform/Kernel/WinCom.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(WinComTest, InitialisationIsCountedPerThread)
{
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    CoUninitialize();   // one too many does no harm
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

TEST(WinComTest, GuidsAreRandomVersionFourWithTheirTextForm)
{
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        GUID guid;
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        EXPECT_EQ(guid.Data3 >> 12, 4);
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80);
        seen.insert(std::string(reinterpret_cast<const char*>(&guid), sizeof guid));
    }
    EXPECT_EQ(seen.size(), 200u);

    const GUID known{0x12AB34CD, 0x0102, 0x4A0B, {0x8F, 0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};
    WCHAR text[40];
    ASSERT_EQ(StringFromGUID2(known, text, 40), 39);
    EXPECT_EQ(std::u16string(text), u"{12AB34CD-0102-4A0B-8F00-0123456789AB}");
    EXPECT_EQ(StringFromGUID2(known, text, 38), 0);
}
