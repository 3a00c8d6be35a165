/*
 * Checks exact results, limits and per-thread behaviour of the helpers for GUID text, random
 * integers, point distance and pixel noise. The random tests share the state of the C generator: a
 * test that expects exact numbers seeds it first, and one that seeds from the clock asserts only
 * what holds for any sequence. The noise test builds on the fixed sequence of seed 1, so its
 * expected bytes can be worked out by hand.
 */
#include "ReUse/Guid.h"
#include "ReUse/MathManager.h"

#include "Platform/Kernel/CRand.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// "XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX": upper-case hex digits, version 4,
// Y one of 8, 9, A, B.
bool IsGuidText(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The dashes split 36 characters into groups of 8, 4, 4, 4 and 12 hex digits.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = text[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    // Index 14 follows the second dash and 19 the third; the size check above keeps both in range.
    return text[14] == '4' && std::string("89AB").find(text[19]) != std::string::npos;
}

} // namespace

TEST(GuidMathTest, NewGuidStringGivesFreshTextsInOneBuffer)
{
    char* first = NewGuidString();
    // Copied before the next call, which overwrites the same buffer; comparing the two pointers'
    // texts would compare one text with itself.
    std::string firstText = first;
    char* second = NewGuidString();
    EXPECT_EQ(first, second);
    EXPECT_NE(firstText, std::string(second));

    std::set<std::string> texts;
    for (int i = 0; i < 1000; ++i) {
        std::string text = NewGuidString();
        ASSERT_TRUE(IsGuidText(text)) << text;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 1000u);

    // Another thread writes a buffer of its own and leaves this one alone.
    std::string mine = first;
    char* other = nullptr;
    std::string otherText;
    std::thread([&] {
        other = NewGuidString();
        // The text is copied while the thread runs, as its buffer may not outlive it; after the
        // join only the address is compared.
        otherText = other;
    }).join();
    EXPECT_NE(other, first);
    EXPECT_EQ(std::string(first), mine);
    EXPECT_NE(otherText, mine);
}

TEST(GuidMathTest, RandomIntRanges)
{
    SeedRandom(nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(RandomInt(5, 5), 5);

    struct Case {
        int low, high;
    } cases[] = {{0, 1}, {-3, 3}, {10, 20}};
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int r = RandomInt(c.low, c.high);
            ASSERT_GE(r, c.low);
            ASSERT_LE(r, c.high);
            seen.insert(r);
        }
        // 2000 draws over at most 11 values make a missing value practically impossible, so the
        // count proves that both ends are included: 10..20 must give 11.
        EXPECT_EQ(static_cast<int>(seen.size()), c.high - c.low + 1) << c.low << ".." << c.high;
    }

    // Results never pass low + 32767, however wide the range.
    int highest = INT_MIN;
    for (int i = 0; i < 100000; ++i)
        highest = std::max(highest, RandomInt(0, 1000000));
    EXPECT_LE(highest, 32767);
    EXPECT_GT(highest, 30000);
    // This range holds 2^32 values, more than an int can count, yet the result must stay within
    // 32767 of low.
    int widest = RandomInt(INT_MIN, INT_MAX);
    EXPECT_LE(widest, INT_MIN + 32767);
    EXPECT_EQ(RandomInt(7, 6), 7);   // an empty range gives low
}

TEST(GuidMathTest, SeedRandomReproducesSequencesPerThread)
{
    const int seed = 1;
    SeedRandom(&seed);
    // With 32768 possible results the raw generator number comes through unchanged; 41, 18467 and
    // 6334 are the Microsoft C runtime's first numbers for seed 1.
    EXPECT_EQ(RandomInt(0, 32767), 41);
    EXPECT_EQ(RandomInt(0, 32767), 18467);
    EXPECT_EQ(RandomInt(100, 109), 100 + 6334 % 10);

    const int other = 987;
    SeedRandom(&other);
    std::vector<int> a, b;
    for (int i = 0; i < 20; ++i)
        a.push_back(RandomInt(0, 99));
    SeedRandom(&other);
    // The thread seeds and draws between the two runs; a generator state shared by threads would
    // make b differ from a.
    std::thread([] {
        const int noise = 5;
        SeedRandom(&noise);
        for (int i = 0; i < 50; ++i)
            RandomInt(0, 99);
    }).join();
    for (int i = 0; i < 20; ++i)
        b.push_back(RandomInt(0, 99));
    EXPECT_EQ(a, b);

    // Without a seed the current time seeds the generator.
    time_t before = time(nullptr);
    SeedRandom(nullptr);
    int value = rand();
    // Compared only if the second has not changed meanwhile, otherwise the seed might be the later
    // time.
    if (time(nullptr) == before) {
        srand(static_cast<unsigned>(before));
        EXPECT_EQ(rand(), value);
    }
}

TEST(GuidMathTest, PointDistance)
{
    EXPECT_DOUBLE_EQ(PointDistance(0, 0, 3, 4), 5.0);
    EXPECT_DOUBLE_EQ(PointDistance(3, 4, 0, 0), 5.0);
    EXPECT_DOUBLE_EQ(PointDistance(-1, -1, -1, -1), 0.0);
    // The differences are 12 and -5, so the distance is the root of 144 + 25.
    EXPECT_DOUBLE_EQ(PointDistance(-6, 2, 6, -3), 13.0);
}

TEST(GuidMathTest, AddNoiseChangesTheAreaByTheGeneratorClamped)
{
    // Seed 1 gives 41, 18467, 6334, 26500, 19169, 15724: with strength 1000
    // the changes are -498, 63, -306, 308, 85, -20.
    const int seed = 1;
    BYTE pixels[8] = {100, 100, 100, 7, 0, 100, 30, 9};
    SeedRandom(&seed);
    EXPECT_EQ(AddNoise(pixels, 2, 1, RECT{0, 1, 2, 0}, 1000), 1);
    // Two pixels of four bytes take six changes in order: 100-498 clamps to 0, 100+63 is 163,
    // 0+308 clamps to 255, 30-20 is 10. The fourth bytes, 7 and 9, stay and use up no number.
    const BYTE expected[8] = {0, 163, 0, 7, 255, 185, 10, 9};
    EXPECT_EQ(std::vector<BYTE>(pixels, pixels + 8), std::vector<BYTE>(expected, expected + 8));

    // Only the rows from bottom up to top and the columns from left up to
    // right change; strength 0 changes nothing; areas beyond the bitmap clip.
    struct Case {
        RECT area;
        int strength;
        int changedPixel; // -1: none
    } cases[] = {
        {{1, 2, 2, 1}, 1000, 3},        // row 1, column 1
        {{0, 3, 2, 0}, 0, -1},          // strength 0
        {{0, 0, 2, 3}, 1000, -1},       // top below bottom: empty
        {{5, 3, 9, 0}, 1000, -1},       // right of the bitmap
        {{-4, 1, 1, -7}, 1000, 0},      // clipped to row 0, column 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.changedPixel);
        std::vector<BYTE> bitmap(2 * 3 * 4, 128);
        // Reseeding gives each case the same changes, so a touched first pixel goes from 128 to 0,
        // 191, 0 and is sure to be noticed.
        SeedRandom(&seed);
        EXPECT_EQ(AddNoise(bitmap.data(), 2, 3, c.area, c.strength), 1);
        for (int pixel = 0; pixel < 6; ++pixel) {
            const bool changed = bitmap[pixel * 4] != 128 || bitmap[pixel * 4 + 1] != 128 ||
                                 bitmap[pixel * 4 + 2] != 128;
            EXPECT_EQ(changed, pixel == c.changedPixel) << pixel;
            EXPECT_EQ(bitmap[pixel * 4 + 3], 128);
        }
    }
}
