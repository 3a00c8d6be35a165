// The recording description: a new one is all zero with empty texts, and a
// copy equals its source in every field while its texts are its own.
#include "ReUse/QorMan/QorRecords.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every field set to a value of its own.
QorRecordInfo Filled()
{
    QorRecordInfo info;
    info.outputPath = "C:\\rec\\one.trc";
    info.title = "Lesson";
    info.spareText = "third";
    info.soundDevice = "Microphone";
    // The running counter gives each integer its own value, so a copy that swapped or skipped a
    // field would compare unequal. The single fields take 1 to 12, the pairs 13 to 22, the groups
    // of four 23 to 30, and spare4 continues from 31.
    int32_t n = 1;
    for (int32_t* value : {&info.appendFlag, &info.recordKind, &info.width, &info.height, &info.recordSound,
                           &info.pictureKind, &info.camera, &info.cameraWidth, &info.cameraHeight,
                           &info.cameraQuality, &info.cursorSwitch, &info.markerSwitch})
        *value = n++;
    // The braced list holds plain pointers, so the array lengths are lost and the inner bound must
    // match the declarations by hand.
    for (auto* array : {info.videoFormat, info.spare2, info.spare3, info.spare5, info.spare6})
        for (int i = 0; i < 2; ++i)
            array[i] = n++;
    for (auto* array : {info.spare1, info.audioFormat})
        for (int i = 0; i < 4; ++i)
            array[i] = n++;
    for (int32_t& value : info.spare4)
        value = n++;
    // The two byte areas get different patterns so that one cannot pass for the other.
    std::memset(info.spareBlocks, 0x5A, sizeof info.spareBlocks);
    std::memset(info.spareTail, 0xA5, sizeof info.spareTail);
    info.framesPerSecond = 12.5f;
    info.outputRect = CRect(1, 2, 3, 4);
    info.spareWide = 0x1122334455667788LL;
    return info;
}

} // namespace

TEST(RecordInfo, ANewDescriptionIsAllZeroWithFourEmptyTexts)
{
    // Declared without an initializer, so the zeros have to come from the type itself.
    const QorRecordInfo info;
    for (const CString* text : {&info.outputPath, &info.title, &info.spareText, &info.soundDevice})
        EXPECT_TRUE(text->IsEmpty());
    EXPECT_EQ(info.framesPerSecond, 0.0f);
    EXPECT_EQ(info.outputRect, CRect(0, 0, 0, 0));
    EXPECT_EQ(info.spareWide, 0);
    // ASSERT stops at the first nonzero byte instead of reporting each one.
    for (const auto& block : info.spareBlocks)
        for (uint8_t byte : block)
            ASSERT_EQ(byte, 0);
    for (const auto& block : info.spareTail)
        for (uint8_t byte : block)
            ASSERT_EQ(byte, 0);
    for (int32_t value : {info.appendFlag, info.recordKind, info.width, info.height, info.videoFormat[0],
                          info.videoFormat[1], info.recordSound, info.audioFormat[0], info.audioFormat[1],
                          info.audioFormat[2], info.audioFormat[3], info.pictureKind, info.camera, info.cameraWidth,
                          info.cameraHeight, info.cameraQuality, info.cursorSwitch, info.markerSwitch})
        EXPECT_EQ(value, 0);
    for (int32_t value : info.spare4)
        EXPECT_EQ(value, 0);
}

TEST(RecordInfo, ACopyIsEqualAndKeepsItsOwnTexts)
{
    const QorRecordInfo source = Filled();
    // Default-constructed first so that the next line exercises assignment; the copy constructor
    // is tested separately below.
    QorRecordInfo copy;
    copy = source;
    EXPECT_EQ(copy, source);
    const QorRecordInfo constructed(source);
    EXPECT_EQ(constructed, source);

    // Appending, emptying and lowercasing in place are three ways to change a text. If a copy
    // shared its characters with the source, one of the checks below would see the change.
    copy.outputPath += "x";
    copy.title.Empty();
    copy.soundDevice.MakeLower();
    EXPECT_EQ(source.outputPath, "C:\\rec\\one.trc");
    EXPECT_EQ(source.title, "Lesson");
    EXPECT_EQ(source.soundDevice, "Microphone");
    EXPECT_NE(copy, source);

    // One differing value anywhere makes the copies differ.
    QorRecordInfo other = source;
    // Flips the lowest bit of a single byte, 0xA5 to 0xA4, so the comparison has to reach into the
    // spare bytes to notice it.
    other.spareTail[2][19] ^= 1;
    EXPECT_NE(other, source);
}
