// Shared pieces of the recording tests: a temporary folder, file bytes,
// little-endian fields, generated screen-like frames, and outside programs
// run with an argument vector.
#pragma once

#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/QorMan/QorEncoder.h"

#include "tests/support/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace qortest {

namespace fs = std::filesystem;
using testfiles::Bytes;

using testfiles::TempFolder;
using testfiles::HostSpelling;
using testfiles::ReadBytes;
using testfiles::WriteBytes;
using testfiles::I32At;

inline int64_t I64At(const Bytes& b, size_t pos)
{
    return static_cast<int64_t>(static_cast<uint32_t>(I32At(b, pos)) |
                                (static_cast<uint64_t>(static_cast<uint32_t>(I32At(b, pos + 4))) << 32));
}

inline float F32At(const Bytes& b, size_t pos)
{
    uint32_t bits = static_cast<uint32_t>(I32At(b, pos));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// A 24-bit frame, rows padded to four bytes.
struct Frame {
    int width = 0;
    int height = 0;
    int stride = 0;
    Bytes bits;

    Frame(int w, int h) : width(w), height(h), stride(((24 * w + 31) / 32) * 4), bits(size_t(stride) * h, 0) {}
    uint8_t* Pixel(int x, int y) { return bits.data() + size_t(y) * stride + 3 * size_t(x); }
    // Screen-like content: flat panels with text-like noise lines.
    void FillScreen(uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = Pixel(x, y);
                bool line = (y / 4) % 3 == 0 && (rng() % 4) == 0;
                p[0] = line ? 20 : uint8_t(200 + (x / 64) % 40);
                p[1] = line ? 20 : uint8_t(210 + (y / 64) % 30);
                p[2] = line ? 20 : 230;
            }
    }
    void FillNoise(uint32_t seed)
    {
        std::mt19937 rng(seed);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 3 * width; ++x)
                bits[size_t(y) * stride + x] = uint8_t(rng());
    }
    void FillRect(int x0, int y0, int w, int h, uint8_t b, uint8_t g, uint8_t r)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t* p = Pixel(x, y);
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
    }
};

inline QorRecordInfo MakeInfo(const CString& path, int width, int height, float fps)
{
    QorRecordInfo info;
    info.outputPath = path;
    info.framesPerSecond = fps;
    info.width = width;
    info.height = height;
    info.outputRect = CRect(0, 0, width, height);
    return info;
}

// Writes the frames as one recording; returns the writer's frame kinds.
inline std::vector<QorFrameKind> WriteRecording(const CString& path, const std::vector<Frame>& frames, float fps,
                                                const CString& tempFolder)
{
    CQorEncoder encoder;
    encoder.m_tempFolder = tempFolder;
    EXPECT_EQ(0, encoder.Open(MakeInfo(path, frames.at(0).width, frames.at(0).height, fps)));
    for (const Frame& f : frames)
        EXPECT_EQ(0, encoder.AddFramePixels(f.bits.data(), int(f.bits.size())));
    std::vector<QorFrameKind> kinds = encoder.FrameKinds();
    encoder.Close();
    return kinds;
}

// Runs a program with an argument vector; its standard output, and its exit
// status in *status.
inline std::string RunProgram(const std::vector<std::string>& args, int* status)
{
    testfiles::ToolOutput output = testfiles::RunToolCapturing(args, STDOUT_FILENO);
    if (status)
        *status = output.status;
    return output.text;
}

} // namespace qortest
