// A fixed-size record kept as its exact little-endian byte image, as it lies
// in the project files. Fields are read and written through typed accessors
// at compile-time offsets, so a record never depends on the host's struct
// layout and bytes that no accessor names (reserved, unknown, run-time
// pointer tokens) travel through a load and a save unchanged.
#pragma once

#include "Platform/Kernel/AfxString.h"

#include <array>
#include <cstdint>
#include <cstring>

template <size_t N>
class ByteRecord {
public:
    static constexpr size_t kSize = N;

    ByteRecord() : m_bytes{} {}

    const uint8_t* Bytes() const { return m_bytes.data(); }
    uint8_t* Bytes() { return m_bytes.data(); }
    // Copies the record from / to exactly kSize bytes.
    void LoadFrom(const uint8_t* source) { std::memcpy(m_bytes.data(), source, N); }
    void StoreTo(uint8_t* target) const { std::memcpy(target, m_bytes.data(), N); }
    void Clear() { m_bytes.fill(0); }

    friend bool operator==(const ByteRecord& a, const ByteRecord& b) { return a.m_bytes == b.m_bytes; }

    // Typed fields at fixed offsets, little-endian.
    template <size_t Off> int8_t I8() const { static_assert(Off < N); return static_cast<int8_t>(m_bytes[Off]); }
    template <size_t Off> void SetI8(int8_t v) { static_assert(Off < N); m_bytes[Off] = static_cast<uint8_t>(v); }
    template <size_t Off> uint8_t U8() const { static_assert(Off < N); return m_bytes[Off]; }
    template <size_t Off> void SetU8(uint8_t v) { static_assert(Off < N); m_bytes[Off] = v; }
    template <size_t Off> uint32_t U32() const { static_assert(Off + 4 <= N); return Load32(Off); }
    template <size_t Off> void SetU32(uint32_t v) { static_assert(Off + 4 <= N); Store32(Off, v); }
    template <size_t Off> int32_t I32() const { return static_cast<int32_t>(U32<Off>()); }
    template <size_t Off> void SetI32(int32_t v) { SetU32<Off>(static_cast<uint32_t>(v)); }
    template <size_t Off> int64_t I64() const
    {
        static_assert(Off + 8 <= N);
        return static_cast<int64_t>(Load32(Off) | (static_cast<uint64_t>(Load32(Off + 4)) << 32));
    }
    template <size_t Off> void SetI64(int64_t v)
    {
        static_assert(Off + 8 <= N);
        Store32(Off, static_cast<uint32_t>(static_cast<uint64_t>(v)));
        Store32(Off + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    template <size_t Off> float F32() const
    {
        uint32_t bits = U32<Off>();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    template <size_t Off> void SetF32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        SetU32<Off>(bits);
    }

    // A stretch of M bytes at Off, such as a header embedded in a record.
    template <size_t Off, size_t M> void CopyOut(uint8_t* target) const
    {
        static_assert(Off + M <= N);
        std::memcpy(target, m_bytes.data() + Off, M);
    }
    template <size_t Off, size_t M> void CopyIn(const uint8_t* source)
    {
        static_assert(Off + M <= N);
        std::memcpy(m_bytes.data() + Off, source, M);
    }

    // A text field of Width bytes: read up to the first zero byte (or the
    // whole field). Writing keeps a terminator inside the field unless
    // terminated is false, and zero-fills the rest.
    template <size_t Off, size_t Width> CString Text() const
    {
        static_assert(Off + Width <= N);
        const char* p = reinterpret_cast<const char*>(m_bytes.data() + Off);
        size_t length = 0;
        while (length < Width && p[length] != 0)
            ++length;
        return CString(p, static_cast<int>(length));
    }
    template <size_t Off, size_t Width> void SetText(const char* text, bool terminated = true)
    {
        static_assert(Off + Width <= N);
        size_t room = terminated ? Width - 1 : Width;
        size_t length = text ? std::strlen(text) : 0;
        if (length > room)
            length = room;
        std::memset(m_bytes.data() + Off, 0, Width);
        if (length > 0)
            std::memcpy(m_bytes.data() + Off, text, length);
    }

private:
    uint32_t Load32(size_t off) const
    {
        return static_cast<uint32_t>(m_bytes[off]) | (static_cast<uint32_t>(m_bytes[off + 1]) << 8) |
               (static_cast<uint32_t>(m_bytes[off + 2]) << 16) | (static_cast<uint32_t>(m_bytes[off + 3]) << 24);
    }
    void Store32(size_t off, uint32_t v)
    {
        m_bytes[off] = static_cast<uint8_t>(v);
        m_bytes[off + 1] = static_cast<uint8_t>(v >> 8);
        m_bytes[off + 2] = static_cast<uint8_t>(v >> 16);
        m_bytes[off + 3] = static_cast<uint8_t>(v >> 24);
    }

    std::array<uint8_t, N> m_bytes;
};
