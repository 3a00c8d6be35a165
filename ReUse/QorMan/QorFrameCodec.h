// The frame data of a recording: how the writer decides between a key frame,
// a patch frame over the most recent key frame and an unchanged frame, and
// how a reader turns the stored zlib data back into pixels.
#pragma once

#include "ReUse/QorMan/Common/QorFileIO.h"

#include <cstdint>
#include <vector>

enum QorFrameKind { kQorKeyFrame, kQorPatchFrame, kQorUnchangedFrame };

// The frame-difference split the writer uses.
constexpr int kQorDiffStrips = 16;
constexpr int kQorDiffSubBlocks = 20;

class CQorFrameCompressor {
public:
    // Encodes one frame of frameSize bytes against the key pixels (null when
    // there is no key frame yet). Key frames are always stored, even when
    // zlib cannot shrink them. Returns the kind; Data() then holds the zlib
    // stream (empty for an unchanged frame).
    QorFrameKind Encode(const uint8_t* keyPixels, const uint8_t* pixels, int frameSize);
    const std::vector<uint8_t>& Data() const { return m_data; }

private:
    void Compress(const uint8_t* source, size_t length);

    std::vector<uint8_t> m_patches;
    std::vector<uint8_t> m_compressed;
    std::vector<uint8_t> m_data;
};

// Inflates a zlib stream into at most capacity bytes; the number of bytes
// produced, or -1 when the stream is damaged or does not fit.
int64_t InflateQorData(const uint8_t* data, size_t length, uint8_t* out, size_t capacity);

// Rebuilds the pixels of a record with pixel data (changed flag 1) into
// frame (frameSize bytes). A key frame is inflated in place (missing bytes
// stay zero); a patch frame needs frame to hold its key frame's pixels and
// lays its patches over them. False for damaged data.
bool DecodeQorFrameData(const QorFrameRecord& record, uint8_t* frame, int frameSize, std::vector<uint8_t>& scratch);
