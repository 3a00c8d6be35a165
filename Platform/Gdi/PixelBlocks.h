// Memory for the pixels of bitmaps, DIB sections and pictures. Large blocks
// that are given back are kept a while for the next request of the same
// size (frames of one size come and go many times a second), so that they
// need not be mapped and faulted in again; the largest are mapped on huge
// pages, so that a fresh frame faults in a few times instead of hundreds.
#pragma once

#include <cstddef>

namespace PixelBlocks {

// A block of `bytes` (zeroed on request, else left as it comes); throws
// std::bad_alloc when memory runs out.
void* Take(std::size_t bytes, bool zeroed);
// Gives a block of Take back (null is ignored).
void Give(void* block, std::size_t bytes);

// A block held for a scope, left as it comes.
class Held {
public:
    explicit Held(std::size_t bytes) : m_bytes(bytes), m_block(Take(bytes, false)) {}
    ~Held() { Give(m_block, m_bytes); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void* Data() const { return m_block; }

private:
    std::size_t m_bytes;
    void* m_block;
};

} // namespace PixelBlocks
