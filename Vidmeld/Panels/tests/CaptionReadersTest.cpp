// The caption readers on small files, ANSI and UTF-16 with a byte-order
// mark: plain text, SubRip blocks (times, two-line blocks, cut-short
// blocks), SAMI paragraphs, the caption list file, and files ending early.
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "Vidmeld/Panels/CaptionReaders.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testfiles::Bytes;
using testfiles::TempFolder;

namespace {

// One byte for each character and no mark in front.
Bytes Ansi(const std::string& text) { return Bytes(text.begin(), text.end()); }

// UTF-16 little-endian with its mark; the texts here are ASCII.
Bytes Utf16(const std::string& text)
{
    // The mark FF FE says the low byte comes first, so "A" follows as 41 00.
    Bytes bytes{0xFF, 0xFE};
    for (char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

std::vector<CaptionItem> ReadAs(const TempFolder& folder, const std::string& name, const Bytes& bytes)
{
    // The extension in the name matters, because it decides which reader gets the file.
    const CString path = folder.File(name);
    testfiles::WriteBytes(path, bytes);
    std::vector<CaptionItem> captions;
    const int read = ReadCaptionFile(path, captions);
    // The list starts empty, so the returned count has to equal its length.
    EXPECT_EQ(read, static_cast<int>(captions.size()));
    return captions;
}

// The parameter picks the encoding: true writes UTF-16, false ANSI. The same text has to give the
// same captions either way.
class CaptionReaders : public ::testing::TestWithParam<bool> {
protected:
    Bytes Encode(const std::string& text) const { return GetParam() ? Utf16(text) : Ansi(text); }
    TempFolder m_folder;
};

TEST_P(CaptionReaders, PlainTextGivesOneCaptionPerLineWithoutStart)
{
    // The empty line gives no caption, the spaces around the second text are trimmed, and the
    // upper-case extension is still taken as text.
    const auto captions = ReadAs(m_folder, "a.TXT", Encode("word\r\n\r\n   two words  \r\n"));
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].text, "word");
    EXPECT_EQ(captions[1].text, "two words");
    for (const auto& caption : captions) {
        // Plain text carries no times: -1 stands for a start not yet set, and each caption gets
        // 4000 ms.
        EXPECT_EQ(caption.record.Start(), -1);
        EXPECT_EQ(caption.record.Duration(), 4000);
        EXPECT_EQ(caption.record.TextEffect().FillColour(), 0u);
    }
}

TEST_P(CaptionReaders, SubRipReadsTimesAndTheFirstTextLine)
{
    const auto captions = ReadAs(m_folder, "a.srt",
                                 Encode("1\r\n00:00:01,500 --> 00:00:04,000\r\nHello\r\n\r\n"
                                        "2\r\n00:01:00,290 --> 00:01:02,000\r\nfirst line\r\nsecond line\r\n\r\n"
                                        "3\r\n00:02:00,000 --> 00:02:01,000\r\nlast\r\n"));
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0].record.Start(), 1500);
    // The duration is end less start: 4000 - 1500 = 2500.
    EXPECT_EQ(captions[0].record.Duration(), 2500);
    EXPECT_EQ(captions[0].text, "Hello");
    // One minute and 290 ms: 60000 + 290. Of this block's two text lines only the first is kept.
    EXPECT_EQ(captions[1].record.Start(), 60290);
    EXPECT_EQ(captions[1].text, "first line");
    EXPECT_EQ(captions[2].record.Start(), 120000);
    // No blank line follows the last block, and it must be read all the same.
    EXPECT_EQ(captions[2].text, "last");
}

TEST_P(CaptionReaders, SamiReadsSyncParagraphsOfClassEnCC)
{
    auto captions = ReadAs(m_folder, "a.smi",
                           Encode("<SAMI><BODY>\r\n<SYNC Start=2500><P Class=enCC>word</P>\r\n"
                                  "<SYNC Start=4000><p class=encc>lower</p>\r\n</BODY></SAMI>\r\n"));
    // The second paragraph writes its tag and class in lower case and is not read.
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0].record.Start(), 2500);
    // SAMI gives starts only, and the next SYNC at 4000 is not used to work out a length.
    EXPECT_EQ(captions[0].record.Duration(), 0);
    EXPECT_EQ(captions[0].text, "word");
}

// Bool() runs each TEST_P twice, first with false and then with true.
INSTANTIATE_TEST_SUITE_P(AnsiAndUtf16, CaptionReaders, ::testing::Bool());

TEST(CaptionReaderChoice, KindFollowsTheExtension)
{
    EXPECT_EQ(CaptionFileKindOf("c:\\a\\b.SRT"), CaptionFileKind::kSubRip);
    EXPECT_EQ(CaptionFileKindOf("b.smi"), CaptionFileKind::kSami);
    EXPECT_EQ(CaptionFileKindOf("b.Cap"), CaptionFileKind::kCaptionList);
    EXPECT_EQ(CaptionFileKindOf("b.txt"), CaptionFileKind::kText);
    // An unknown extension and a name without one both give kNone, and reading such a file gives
    // no captions.
    EXPECT_EQ(CaptionFileKindOf("b.sub"), CaptionFileKind::kNone);
    EXPECT_EQ(CaptionFileKindOf("b"), CaptionFileKind::kNone);
    TempFolder folder;
    EXPECT_TRUE(ReadAs(folder, "a.sub", Ansi("{0}{25}word\r\n")).empty());
    // ReadAs writes the empty byte list first, so this reads a file of no bytes.
    EXPECT_TRUE(ReadAs(folder, "missing.srt", {}).empty());
}

TEST(CaptionReaderChoice, CaptionListFileKeepsEveryField)
{
    std::vector<CaptionItem> list{MakeReadCaption(700, 1200, "kept")};
    // This is a copy, so the changes reach the caption only through SetTextEffect below.
    TextEffectRecord text = list[0].record.TextEffect();
    // Three different bytes, so a swapped colour order would show.
    text.SetFillColour(0x123456);
    text.SetFontFace("Serif");
    list[0].record.SetTextEffect(text);
    const auto image = WriteCaptionList(list);
    TempFolder folder;
    const auto captions = ReadAs(folder, "a.cap", Bytes(image.begin(), image.end()));
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0].text, "kept");
    EXPECT_EQ(captions[0].record.Start(), 700);
    EXPECT_EQ(captions[0].record.Duration(), 1200);
    EXPECT_EQ(captions[0].record.TextEffect().FillColour(), 0x123456u);
    EXPECT_EQ(captions[0].record.TextEffect().FontFace(), "Serif");
}

// Texts that end early keep what was read before the cut.
TEST(CaptionReaderEnds, CutShortTextsEndWithTheCaptionsReadSoFar)
{
    struct Case {
        const char* text;
        size_t captions;
    };
    // A whole block stands in front of each tail, so every case expects 1 plus its own count.
    const std::string block = "1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n";
    // None of these tails makes a caption: nothing at all, a number alone, times without text,
    // times without the arrow, and a number followed by blank lines.
    const Case subRip[] = {
        {"", 0},
        {"1", 0},
        {"1\n00:00:01,000 --> 00:00:02,000", 0},
        {"1\n00:00:01,000 00:00:02,000\ntext\n", 0},
        {"1\n\n\n", 0},
    };
    for (const auto& c : subRip) {
        std::vector<CaptionItem> captions;
        ReadSubRipCaptions((block + c.text).c_str(), captions);
        EXPECT_EQ(captions.size(), 1 + c.captions) << c.text;
    }
    const std::string sync = "<BODY><SYNC Start=10><P Class=enCC>a</P>";
    // The cuts fall in the tag, before and after the time, and before and after the text. Without
    // its closing tag "b" is not taken, and the last tail is whole but has no class.
    const char* sami[] = {"<SYNC", "<SYNC Start=", "<SYNC Start=20", "<SYNC Start=20><P Class=enCC>",
                          "<SYNC Start=20><P Class=enCC>b", "<SYNC Start=20><P>b</P>"};
    for (const char* tail : sami) {
        std::vector<CaptionItem> captions;
        ReadSamiCaptions((sync + tail).c_str(), captions);
        EXPECT_EQ(captions.size(), 1u) << tail;
    }
    std::vector<CaptionItem> none;
    // The paragraph is complete, but without a BODY tag before it nothing is read.
    ReadSamiCaptions("<SYNC Start=20><P Class=enCC>b</P>", none);
    EXPECT_TRUE(none.empty());
}

} // namespace
