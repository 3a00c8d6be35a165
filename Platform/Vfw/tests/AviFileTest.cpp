// The AVIFile layer on its own: streams written and read back (frames,
// sound read across chunk boundaries), a file reopened for writing keeps
// what it held, the save of several streams interleaves them, and the
// compressor table.
#include "Platform/Vfw/Vfw.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The tests drive the AVIFile calls through real files in a temporary folder, using two helpers
// for their input. One helper builds a 24-bit picture header; the other writes a file whose frame
// and sample values encode their own position, so that a misplaced read shows up in a comparison.
// Two tests start from that file: one reads it back, the other appends a frame, saves both streams
// to a new file and decodes its index. The last test covers compressor lookup and error codes.
// Streams and files are released before a path is opened again.
BITMAPINFOHEADER Header(int width, int height)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    // Rows are padded to a multiple of four bytes. A width of 4 gives 12 bytes a row and 24 for
    // two rows, the frame size used in the tests below; a width of 5 would give 15, padded to 16.
    h.biSizeImage = DWORD(((width * 3 + 3) & ~3) * height);
    return h;
}

// A file of 5 frames of 4x2 pixels (byte value = frame) and 3 sound chunks
// of 7, 1 and 5 samples of 4 bytes (sample n holds n).
void WriteSample(const std::string& path)
{
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr));
    AVISTREAMINFOA vi{};
    vi.fccType = streamtypeVIDEO;
    // Rate divided by scale is 10 frames a second, so each frame lasts 100 ms.
    vi.dwScale = 1;
    vi.dwRate = 10;
    AVISTREAMINFOA ai{};
    ai.fccType = streamtypeAUDIO;
    ai.dwScale = 4;
    ai.dwRate = 4 * 10; // 10 samples a second: the chunks start at 0, 0.7 and 0.8 s
    ai.dwSampleSize = 4;
    PAVISTREAM video = nullptr, audio = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &video, &vi));
    ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &audio, &ai));
    BITMAPINFOHEADER h = Header(4, 2);
    ASSERT_EQ(AVIERR_OK, AVIStreamSetFormat(video, 0, &h, 40));
    WAVEFORMATEX wf{1, 2, 8000, 32000, 4, 16, 0};
    ASSERT_EQ(AVIERR_OK, AVIStreamSetFormat(audio, 0, &wf, sizeof(wf)));
    // The counter runs on across the chunks, which therefore hold 0 to 6, then 7, then 8 to 12.
    uint32_t sample = 0;
    for (int f = 0; f < 5; ++f) {
        std::vector<uint8_t> bits(h.biSizeImage, uint8_t(f));
        ASSERT_EQ(AVIERR_OK, AVIStreamWrite(video, f, 1, bits.data(), LONG(bits.size()), AVIIF_KEYFRAME, nullptr, nullptr));
        if (f < 3) {
            // The single-sample chunk in the middle lets one short read touch three chunks.
            const int n = f == 0 ? 7 : f == 1 ? 1 : 5;
            std::vector<uint32_t> samples;
            for (int i = 0; i < n; ++i)
                samples.push_back(sample++);
            // The position is 0 for each chunk, yet the tests expect 13 samples in sequence: sound
            // has to be appended, not overwritten.
            ASSERT_EQ(AVIERR_OK, AVIStreamWrite(audio, 0, n, samples.data(), n * 4, 0, nullptr, nullptr));
        }
    }
    AVIStreamRelease(audio);
    AVIStreamRelease(video);
    // With both streams already released, this must drop the last reference, hence the expected
    // count of 0.
    EXPECT_EQ(0u, AVIFileRelease(file));
}

} // namespace

TEST(AviFile, StreamsReadBackAcrossChunks)
{
    testfiles::TempFolder temp;
    const std::string path = temp.File("sample.avi").str();
    WriteSample(path);
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr));
    AVIFILEINFOA info{};
    ASSERT_EQ(AVIERR_OK, AVIFileInfoA(file, &info, sizeof(info)));
    EXPECT_EQ(2u, info.dwStreams);
    // The file's length is the video's 5 frames, not the 13 sound samples.
    EXPECT_EQ(5u, info.dwLength);
    EXPECT_EQ(4u, info.dwWidth);
    PAVISTREAM video = nullptr, audio = nullptr, none = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileGetStream(file, &video, streamtypeVIDEO, 0));
    ASSERT_EQ(AVIERR_OK, AVIFileGetStream(file, &audio, streamtypeAUDIO, 0));
    EXPECT_EQ(AVIERR_NODATA, AVIFileGetStream(file, &none, streamtypeVIDEO, 1));
    AVIFileRelease(file); // the streams keep it open
    EXPECT_EQ(5, AVIStreamLength(video));
    EXPECT_EQ(13, AVIStreamLength(audio));
    // Frame 3 at 10 frames a second starts at 3 * 1000 / 10 = 300 ms.
    EXPECT_EQ(300, AVIStreamSampleToTime(video, 3));
    std::vector<uint8_t> bits(24);
    LONG bytes = 0;
    ASSERT_EQ(AVIERR_OK, AVIStreamRead(video, 3, 1, bits.data(), 24, &bytes, nullptr));
    EXPECT_EQ(24, bytes);
    EXPECT_EQ(std::vector<uint8_t>(24, 3), bits);
    // A frame is not cut to fit: 10 bytes cannot hold 24, so the read has to fail.
    EXPECT_EQ(AVIERR_BUFFERTOOSMALL, AVIStreamRead(video, 3, 1, bits.data(), 10, &bytes, nullptr));
    // Frames count from 0, so 5 is the first position past the end.
    EXPECT_EQ(AVIERR_NODATA, AVIStreamRead(video, 5, 1, bits.data(), 24, &bytes, nullptr));
    // Samples 5..10 span all three chunks.
    std::vector<uint32_t> samples(6);
    LONG got = 0;
    // Samples 5 and 6 end the first chunk, 7 is the whole second one, and 8 to 10 begin the third.
    ASSERT_EQ(AVIERR_OK, AVIStreamRead(audio, 5, 6, samples.data(), 24, &bytes, &got));
    EXPECT_EQ(6, got);
    EXPECT_EQ((std::vector<uint32_t>{5, 6, 7, 8, 9, 10}), samples);
    // Without a buffer the call only reports sizes. Samples 10, 11 and 12 are left, so the 100
    // asked for are clipped to 3.
    ASSERT_EQ(AVIERR_OK, AVIStreamRead(audio, 10, 100, nullptr, 0, &bytes, &got));
    EXPECT_EQ(3, got);
    PGETFRAME frames = AVIStreamGetFrameOpen(video, nullptr);
    ASSERT_NE(nullptr, frames);
    const auto* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(frames, 4));
    ASSERT_NE(nullptr, dib);
    // The decoded frame is a 40-byte header followed directly by its pixels, so byte 40 is the
    // first pixel byte and holds the frame number.
    EXPECT_EQ(4, dib[40]);
    AVIStreamGetFrameClose(frames);
    AVIStreamRelease(video);
    AVIStreamRelease(audio);
}

TEST(AviFile, ReopenedForWritingKeepsTheFramesAndSaveInterleaves)
{
    testfiles::TempFolder temp;
    const std::string path = temp.File("sample.avi").str();
    WriteSample(path);
    PAVIFILE file = nullptr;
    // Without OF_CREATE the existing content has to survive the opening.
    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_WRITE, nullptr));
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileGetStream(file, &video, streamtypeVIDEO, 0));
    EXPECT_EQ(5, AVIStreamLength(video));
    std::vector<uint8_t> bits(24, 9);
    // Position 5 equals the current length, so this adds a sixth frame.
    ASSERT_EQ(AVIERR_OK, AVIStreamWrite(video, 5, 1, bits.data(), 24, AVIIF_KEYFRAME, nullptr, nullptr));
    AVIStreamRelease(video);
    AVIFileRelease(file);

    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr));
    PAVISTREAM streams[2] = {};
    ASSERT_EQ(AVIERR_OK, AVIFileGetStream(file, &streams[0], streamtypeVIDEO, 0));
    ASSERT_EQ(AVIERR_OK, AVIFileGetStream(file, &streams[1], streamtypeAUDIO, 0));
    EXPECT_EQ(6, AVIStreamLength(streams[0]));
    EXPECT_EQ(13, AVIStreamLength(streams[1]));
    AVICOMPRESSOPTIONS options[2] = {};
    options[0].dwFlags = AVICOMPRESSF_INTERLEAVE;
    options[0].dwInterleaveEvery = 2;
    AVICOMPRESSOPTIONS* list[2] = {&options[0], &options[1]};
    const std::string saved = temp.File("saved.avi").str();
    // The save leaves the caller's references alone; the streams are still released here
    // afterwards.
    ASSERT_EQ(AVIERR_OK, AVISaveVA(saved.c_str(), nullptr, nullptr, 2, streams, list));
    for (PAVISTREAM s : streams)
        AVIStreamRelease(s);
    AVIFileRelease(file);
    // The index: every two frames, the sound that starts before their end.
    const testfiles::Bytes bytes = testfiles::ReadBytes(saved);
    std::string order;
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (!std::memcmp(&bytes[at], "idx1", 4)) {
            // Entries are 16 bytes each and start after the 8 bytes of tag and size. The third
            // character of an entry's chunk id tells picture (d) from sound (w). The loop runs to
            // the end of the file, so the index must come last.
            for (size_t e = at + 8; e + 16 <= bytes.size(); e += 16)
                order += char(bytes[e + 2]);
            break;
        }
    // Two frames end at 0.2 s, so the chunk at 0 s follows them. The groups ending at 0.4 and 0.6
    // s bring no sound, and the chunks at 0.7 and 0.8 s are left for the end.
    EXPECT_EQ("ddwddddww", order);
}

TEST(AviFile, CompressorTableAndMisuse)
{
    ICINFO info{};
    // A small number in place of a handler code selects a table entry by position.
    ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, 0, &info));
    EXPECT_EQ(comptypeDIB, info.fccHandler);
    EXPECT_FALSE(ICInfo(ICTYPE_VIDEO, 500, &info));
    // The lower-case code has to find the built-in entry too, so handler codes match regardless of
    // case.
    HIC hic = ICOpen(ICTYPE_VIDEO, mmioFOURCC('d', 'i', 'b', ' '), ICMODE_QUERY);
    ASSERT_NE(nullptr, hic);
    ICINFO details{};
    EXPECT_EQ(LRESULT(sizeof(ICINFO)), ICGetInfo(hic, &details, sizeof(details)));
    EXPECT_EQ(std::wstring(L"DIB"), details.szName);
    ICClose(hic);
    EXPECT_EQ(nullptr, ICOpen(ICTYPE_VIDEO, mmioFOURCC('n', 'o', 'n', 'e'), ICMODE_QUERY));

    testfiles::TempFolder temp;
    PAVIFILE file = nullptr;
    // A missing file and one with the wrong content must give different errors.
    EXPECT_EQ(AVIERR_FILEOPEN, AVIFileOpenA(&file, temp.File("missing.avi").str().c_str(), OF_READ, nullptr));
    testfiles::WriteBytes(temp.File("text.avi"), testfiles::Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'v', 'i'});
    EXPECT_EQ(AVIERR_BADFORMAT, AVIFileOpenA(&file, temp.File("text.avi").str().c_str(), OF_READ, nullptr));
    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&file, temp.File("new.avi").str().c_str(), OF_CREATE | OF_WRITE, nullptr));
    AVISTREAMINFOA vi{};
    vi.fccType = streamtypeVIDEO;
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(file, &video, &vi));
    uint8_t byte = 0;
    EXPECT_EQ(AVIERR_BADFORMAT, AVIStreamWrite(video, 0, 1, &byte, 1, 0, nullptr, nullptr)); // no format yet
    AVICOMPRESSOPTIONS options{};
    options.fccHandler = mmioFOURCC('n', 'o', 'n', 'e');
    PAVISTREAM compressed = nullptr;
    EXPECT_EQ(AVIERR_NOCOMPRESSOR, AVIMakeCompressedStream(&compressed, video, &options, nullptr));
    AVIStreamRelease(video);
    AVIFileRelease(file);
}
