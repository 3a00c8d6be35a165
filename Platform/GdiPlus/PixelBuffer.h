// A run of pixels in a block of the pixel pool: the part of a vector that
// pictures and pixel rows use, without making or destroying its elements
// one at a time (which unoptimised and checked builds do element by
// element, a call for every byte of a picture).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Gdiplus::Internal {

// Memory for pixels, from the pool of Platform/Gdi/PixelBlocks.h: zeroed on
// request, else left as it comes; throws std::bad_alloc when memory runs out.
void* TakePixelBlock(size_t bytes, bool zeroed = false);
void GivePixelBlock(void* block, size_t bytes);

template <class T>
class PixelBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PixelBuffer() = default;
    // `count` elements left as they come.
    explicit PixelBuffer(size_t count) { resize(count); }
    PixelBuffer(const PixelBuffer& other)
    {
        resize(other.m_size);
        if (m_size)
            std::memcpy(m_data, other.m_data, m_size * sizeof(T));
    }
    PixelBuffer(PixelBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
    {
    }
    PixelBuffer& operator=(PixelBuffer other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }
    ~PixelBuffer() { clear(); }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

    // `count` elements: those there before kept (as many as fit), the new
    // ones left as they come.
    void resize(size_t count)
    {
        if (count == m_size)
            return;
        PixelBuffer grown;
        if (count) {
            grown.m_data = static_cast<T*>(TakePixelBlock(count * sizeof(T)));
            grown.m_size = count;
            if (m_size)
                std::memcpy(grown.m_data, m_data, std::min(count, m_size) * sizeof(T));
        }
        *this = std::move(grown);
    }
    // `count` copies of `value`.
    void assign(size_t count, T value)
    {
        const bool zero = std::all_of(reinterpret_cast<const unsigned char*>(&value),
                                      reinterpret_cast<const unsigned char*>(&value) + sizeof(T),
                                      [](unsigned char byte) { return byte == 0; });
        if (count != m_size) {
            // The new block first: when memory runs out the old stays.
            PixelBuffer made;
            if (count)
                made.m_data = static_cast<T*>(TakePixelBlock(count * sizeof(T), zero));
            made.m_size = count;
            *this = std::move(made);
            if (zero)
                return;
        }
        if (zero)
            std::memset(m_data, 0, m_size * sizeof(T));
        else
            std::fill_n(m_data, m_size, value);
    }
    // Gives the block back.
    void clear() noexcept
    {
        if (m_data)
            GivePixelBlock(m_data, m_size * sizeof(T));
        m_data = nullptr;
        m_size = 0;
    }

private:
    T* m_data = nullptr;
    size_t m_size = 0;
};

} // namespace Gdiplus::Internal
