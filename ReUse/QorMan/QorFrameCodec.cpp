#include "ReUse/QorMan/QorFrameCodec.h"

#include "ReUse/FrameDiff.h"

#include <zlib.h>

#include <cstring>

QorFrameKind CQorFrameCompressor::Encode(const uint8_t* keyPixels, const uint8_t* pixels, int frameSize)
{
    m_data.clear();
    if (!keyPixels) {
        Compress(pixels, frameSize);
        return kQorKeyFrame;
    }
    if (std::memcmp(keyPixels, pixels, frameSize) == 0)
        return kQorUnchangedFrame;
    // The difference list is reported one byte longer than it is written;
    // that byte is part of the stored data.
    const size_t capacity = DiffFrameOutputCapacity(frameSize, kQorDiffStrips, kQorDiffSubBlocks) + 1;
    if (m_patches.size() < capacity)
        m_patches.resize(capacity, 0);
    int reported = 0;
    if (!DiffFrameBuffers(frameSize, keyPixels, pixels, kQorDiffStrips, kQorDiffSubBlocks, m_patches.data(),
                          &reported)) {
        Compress(pixels, frameSize);
        return kQorKeyFrame;
    }
    Compress(m_patches.data(), static_cast<size_t>(reported));
    return kQorPatchFrame;
}

void CQorFrameCompressor::Compress(const uint8_t* source, size_t length)
{
    // Room for zlib's worst case, so that incompressible data is stored too.
    uLongf room = compressBound(static_cast<uLong>(length));
    if (m_compressed.size() < room)
        m_compressed.resize(room);
    if (compress2(m_compressed.data(), &room, source, static_cast<uLong>(length), 1) != Z_OK)
        room = 0;
    m_data.assign(m_compressed.begin(), m_compressed.begin() + room);
}

int64_t InflateQorData(const uint8_t* data, size_t length, uint8_t* out, size_t capacity)
{
    uLongf produced = static_cast<uLongf>(capacity);
    uint8_t dummy = 0;
    if (uncompress(capacity ? out : &dummy, &produced, data, static_cast<uLong>(length)) != Z_OK)
        return -1;
    return static_cast<int64_t>(produced);
}

bool DecodeQorFrameData(const QorFrameRecord& record, uint8_t* frame, int frameSize, std::vector<uint8_t>& scratch)
{
    if (record.reference == -1) {
        std::memset(frame, 0, frameSize);
        return InflateQorData(record.data.data(), record.data.size(), frame, frameSize) >= 0;
    }
    // A patch list can be as long as the frame plus its entry headers.
    const size_t capacity = 2 * static_cast<size_t>(frameSize) + 4096;
    if (scratch.size() < capacity)
        scratch.resize(capacity);
    const int64_t length = InflateQorData(record.data.data(), record.data.size(), scratch.data(), capacity);
    if (length < 0)
        return false;
    return ApplyFramePatches(frame, frameSize, scratch.data(), static_cast<int>(length)) >= 0;
}
