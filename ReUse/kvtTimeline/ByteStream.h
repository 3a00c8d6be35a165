// Sequential little-endian access to a file image in memory. The reader is
// bounded by the image: every read says whether the bytes were there, so a
// count or length taken from a file can be checked against what remains
// before anything is allocated for it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Position() const { return m_position; }
    size_t Remaining() const { return m_size - m_position; }
    bool AtEnd() const { return m_position >= m_size; }
    // Moves to an absolute position; false (position unchanged) past the end.
    bool Seek(uint64_t position)
    {
        if (position > m_size)
            return false;
        m_position = static_cast<size_t>(position);
        return true;
    }

    // Reads exactly count bytes, or nothing (false) when fewer remain.
    bool Read(void* target, size_t count)
    {
        if (count > Remaining())
            return false;
        if (count > 0)
            std::memcpy(target, m_data + m_position, count);
        m_position += count;
        return true;
    }
    // Reads up to count bytes into a zero-filled target; the number read.
    size_t ReadSome(void* target, size_t count)
    {
        size_t n = count < Remaining() ? count : Remaining();
        std::memset(target, 0, count);
        Read(target, n);
        return n;
    }
    bool ReadI32(int32_t& value)
    {
        uint8_t b[4];
        if (!Read(b, 4))
            return false;
        value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
        return true;
    }
    bool ReadI64(int64_t& value)
    {
        int32_t low, high;
        if (!ReadI32(low) || !ReadI32(high))
            return false;
        value = static_cast<int64_t>(static_cast<uint32_t>(low) | (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32));
        return true;
    }
    // Reads a whole record image, or nothing.
    template <class Record> bool ReadRecord(Record& record) { return Read(record.Bytes(), Record::kSize); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void Write(const void* data, size_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + count);
    }
    void WriteI32(int32_t value)
    {
        uint32_t v = static_cast<uint32_t>(value);
        uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
        Write(b, 4);
    }
    void WriteI64(int64_t value)
    {
        WriteI32(static_cast<int32_t>(static_cast<uint64_t>(value)));
        WriteI32(static_cast<int32_t>(static_cast<uint64_t>(value) >> 32));
    }
    template <class Record> void WriteRecord(const Record& record) { Write(record.Bytes(), Record::kSize); }

private:
    std::vector<uint8_t>& m_out;
};
