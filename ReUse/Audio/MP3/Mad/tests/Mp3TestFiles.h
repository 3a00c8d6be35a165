// MP3 test material: files made with the system's ffmpeg, and an MPEG audio
// frame walker written for the tests (ID3v2 sizes, frame headers, Xing/Info).
#pragma once

#include "tests/support/ProcessRun.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mp3test {

using Bytes = std::vector<uint8_t>;

inline Bytes Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Write(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Makes an MP3 of a sine with ffmpeg; extra arguments go before the output.
inline bool MakeMp3(const std::string& path, double seconds, std::vector<std::string> extra = {},
                    int frequency = 440)
{
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=" + std::to_string(frequency) + ":duration=" +
                                         std::to_string(seconds)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return testfiles::RunTool(args) == 0;
}

struct Frame {
    long offset = 0;
    long length = 0;
    int samples = 0;
    int rate = 0;
    bool infoFrame = false;
};

struct Walk {
    long tagEnd = 0;   // end of a leading ID3v2 tag
    std::vector<Frame> frames; // audio frames, the Xing/Info frame left out
    bool hadInfoFrame = false;
    long end = 0;      // where the walk stopped
    bool chained = true; // every frame followed by the next or by the end / a TAG block
};

inline long Id3Size(const Bytes& b, long at)
{
    if (long(b.size()) < at + 10 || memcmp(b.data() + at, "ID3", 3) != 0)
        return 0;
    const long body = (long(b[at + 6]) << 21) | (long(b[at + 7]) << 14) | (long(b[at + 8]) << 7) | long(b[at + 9]);
    return 10 + body + ((b[at + 5] & 0x10) ? 10 : 0);
}

// One layer III header at `at`: length, samples and rate, or false.
inline bool ParseHeader(const Bytes& b, long at, Frame* frame, int* sideInfo)
{
    if (long(b.size()) < at + 4 || b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0)
        return false;
    const int version = (b[at + 1] >> 3) & 3; // 3 MPEG1, 2 MPEG2, 0 MPEG2.5
    const int layer = (b[at + 1] >> 1) & 3;
    if (version == 1 || layer != 1)
        return false;
    const int bitrateIndex = b[at + 2] >> 4, rateIndex = (b[at + 2] >> 2) & 3, padding = (b[at + 2] >> 1) & 1;
    if (bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static const int kRates1[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kRates2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kSample[] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int kbps = mpeg1 ? kRates1[bitrateIndex - 1] : kRates2[bitrateIndex - 1];
    int rate = kSample[rateIndex];
    if (version == 2)
        rate /= 2;
    if (version == 0)
        rate /= 4;
    frame->offset = at;
    frame->rate = rate;
    frame->samples = mpeg1 ? 1152 : 576;
    frame->length = (mpeg1 ? 144 : 72) * kbps * 1000 / rate + padding;
    const bool mono = (b[at + 3] >> 6) == 3;
    *sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return true;
}

inline Walk WalkFrames(const Bytes& b)
{
    Walk walk;
    walk.tagEnd = Id3Size(b, 0);
    long at = walk.tagEnd;
    bool first = true;
    while (at < long(b.size())) {
        if (long(b.size()) - at == 128 && memcmp(b.data() + at, "TAG", 3) == 0)
            break;
        Frame frame;
        int side = 0;
        if (!ParseHeader(b, at, &frame, &side) || at + frame.length > long(b.size())) {
            walk.chained = false;
            break;
        }
        const long tagAt = at + 4 + side;
        const bool info = first && tagAt + 4 <= long(b.size()) &&
                          (memcmp(b.data() + tagAt, "Xing", 4) == 0 || memcmp(b.data() + tagAt, "Info", 4) == 0);
        if (info)
            walk.hadInfoFrame = true;
        else
            walk.frames.push_back(frame);
        first = false;
        at += frame.length;
    }
    walk.end = at;
    return walk;
}

// The offset of the frame that plays at `seconds`: the first whose end is
// at or after it; -1 past the end.
inline long ExpectedLocate(const Walk& walk, double seconds)
{
    double end = 0;
    for (const auto& f : walk.frames) {
        end += double(f.samples) / f.rate;
        if (end >= seconds - 1e-9)
            return f.offset;
    }
    return -1;
}

} // namespace mp3test
