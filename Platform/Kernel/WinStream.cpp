/*
 * Provides Windows-style global memory on top of malloc, and a COM stream that reads and writes
 * such a block. A handle is the address of the data itself, with a hidden header in front that
 * holds size and mark. A stream and its clones share one Backing, while position and reference
 * count belong to the single stream. Write and SetSize go through Resize, which may move the
 * block, so a handle taken earlier with GetHGlobalFromStream can go stale. Only the reference
 * count is atomic; callers must serialise other use of streams that share a block.
 */
#include "WinStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// ---------------------------------------------------------------- global memory

namespace {

constexpr uint32_t kBlockMagic = 0x474D454Du; // "GMEM"

// Lies right before the bytes a handle points at; 16 bytes keep the data aligned.
struct alignas(16) BlockHeader {
    size_t size;
    uint32_t magic;
};

// Steps back 16 bytes from the handle and checks the mark there. It reads that memory, so the
// handle must be null or have readable bytes in front of it; an address inside a block is not a
// handle.
BlockHeader* HeaderOf(HGLOBAL memory)
{
    if (!memory)
        return nullptr;
    auto* header = reinterpret_cast<BlockHeader*>(static_cast<BYTE*>(memory) - sizeof(BlockHeader));
    return header->magic == kBlockMagic ? header : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // Without this the sum would wrap round to a small number and the block would be far shorter
    // than its recorded size.
    if (bytes > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                        : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw)
        return nullptr;
    // A request for 0 bytes still gets a real, non-null handle, because the header is allocated in
    // any case. CreateStreamOnHGlobal relies on that.
    auto* header = new (raw) BlockHeader{bytes, kBlockMagic};
    return reinterpret_cast<BYTE*>(header) + sizeof(BlockHeader);
}

// On success the old handle is no longer valid, even if the address happens to be the same; on
// failure the old block is untouched. A null handle gives null, not a new block.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags)
{
    BlockHeader* header = HeaderOf(memory);
    if (!header || bytes > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    // Read before realloc, which may release the old header.
    size_t old = header->size;
    void* raw = std::realloc(header, sizeof(BlockHeader) + bytes);
    if (!raw)
        return nullptr;
    header = static_cast<BlockHeader*>(raw);
    header->size = bytes;
    BYTE* data = reinterpret_cast<BYTE*>(header) + sizeof(BlockHeader);
    // Clears the added part alone: growing from 10 to 25 bytes zeroes 15 bytes from offset 10.
    if ((flags & GMEM_ZEROINIT) && bytes > old)
        std::memset(data + old, 0, bytes - old);
    return data;
}

LPVOID GlobalLock(HGLOBAL memory) { return HeaderOf(memory) ? memory : nullptr; }

BOOL GlobalUnlock(HGLOBAL memory) { return FALSE; } // no lock count is kept: "unlocked"

SIZE_T GlobalSize(HGLOBAL memory)
{
    BlockHeader* header = HeaderOf(memory);
    return header ? header->size : 0;
}

// Null means success; getting the handle back means it was not recognised and nothing was freed.
HGLOBAL GlobalFree(HGLOBAL memory)
{
    if (!memory)
        return nullptr;
    BlockHeader* header = HeaderOf(memory);
    if (!header)
        return memory;
    header->magic = 0;
    std::free(header);
    return nullptr;
}

// ------------------------------------------------------------------ streams

namespace {

// The block that a stream and its clones share, with the stream's size (the
// block may be larger after growth).
struct Backing {
    HGLOBAL memory = nullptr;
    bool deleteOnRelease = false;
    size_t size = 0;
    // Runs when the last stream sharing the block is gone. Without deleteOnRelease the block lives
    // on and its owner has to free it, using the handle as it stood after the last growth.
    ~Backing()
    {
        if (deleteOnRelease)
            GlobalFree(memory);
    }
};

// An IID is 4 + 2 + 2 + 8 = 16 bytes without padding, so comparing memory is exact.
bool SameIid(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

class HGlobalStream final : public IStream {
public:
    explicit HGlobalStream(std::shared_ptr<Backing> backing) : m_backing(std::move(backing)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (SameIid(iid, IID_IUnknown) || SameIid(iid, IID_ISequentialStream) || SameIid(iid, IID_IStream)) {
            AddRef();
            *object = static_cast<IStream*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local because the members are gone after the delete.
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override
    {
        if (!buffer && bytes)
            return STG_E_INVALIDPOINTER;
        // A position beyond the end, which Seek allows, leaves nothing to read instead of wrapping
        // below zero. With size 10 and position 8, a read of 4 copies 2 bytes and returns S_FALSE.
        size_t available = m_position < m_backing->size ? m_backing->size - m_position : 0;
        size_t count = std::min<size_t>(bytes, available);
        if (count)
            std::memcpy(buffer, static_cast<BYTE*>(m_backing->memory) + m_position, count);
        m_position += count;
        if (read)
            *read = static_cast<ULONG>(count);
        return count == bytes ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override
    {
        if (written)
            *written = 0;
        if (!buffer && bytes)
            return STG_E_INVALIDPOINTER;
        if (bytes == 0)
            return S_OK;
        size_t end = m_position + bytes;
        // Writing inside the present size does not change it; going past grows it to the end of
        // the write. If growing fails, neither position nor data change.
        if (end > m_backing->size && !Resize(end))
            return STG_E_MEDIUMFULL;
        std::memcpy(static_cast<BYTE*>(m_backing->memory) + m_position, buffer, bytes);
        m_position = end;
        if (written)
            *written = bytes;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        long long base;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<long long>(m_position); break;
        case STREAM_SEEK_END: base = static_cast<long long>(m_backing->size); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // The target may lie past the end: the size stays until something is written there. From
        // the end of a 10-byte stream a move of -4 gives 6; a move of -11 is refused and the
        // position kept.
        long long target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<size_t>(target);
        if (newPosition)
            newPosition->QuadPart = m_position;
        return S_OK;
    }

    // Leaves the position of this stream and its clones alone, even when the new size falls below
    // it.
    HRESULT SetSize(ULARGE_INTEGER newSize) override
    {
        if (newSize.QuadPart > SIZE_MAX / 2)
            return STG_E_MEDIUMFULL;
        return Resize(static_cast<size_t>(newSize.QuadPart)) ? S_OK : STG_E_MEDIUMFULL;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        size_t available = m_position < m_backing->size ? m_backing->size - m_position : 0;
        // A count larger than what is left, such as the largest possible value for "everything",
        // is cut to the rest of the stream.
        size_t count = static_cast<size_t>(std::min<ULONGLONG>(bytes.QuadPart, available));
        ULONGLONG done = 0;
        HRESULT result = S_OK;
        while (done < count) {
            // ULONG is 32 bits wide, so long copies go in pieces of at most 1 GiB.
            ULONG chunk = static_cast<ULONG>(std::min<ULONGLONG>(count - done, 1u << 30));
            ULONG put = 0;
            result = target->Write(static_cast<BYTE*>(m_backing->memory) + m_position + done, chunk, &put);
            // Counts what the target accepted. A short or failed write ends the loop, and the
            // position moves by just that amount. A short write without an error still returns
            // S_OK, so the caller has to compare the written count.
            done += put;
            if (FAILED(result) || put < chunk)
                break;
        }
        m_position += static_cast<size_t>(done);
        if (read)
            read->QuadPart = done;
        if (written)
            written->QuadPart = done;
        return FAILED(result) ? result : S_OK;
    }

    // Writes go straight into the block, so nothing waits to be committed, and Revert undoes
    // nothing.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        std::memset(stat, 0, sizeof(*stat));
        stat->type = STGTY_STREAM;
        // The stream's size, not the block's capacity, which may be larger. The zeroed structure
        // leaves the name null.
        stat->cbSize.QuadPart = m_backing->size;
        return S_OK;
    }

    // The clone sees the same bytes, including later writes, starts at this position and then
    // moves on its own. The caller owns its one reference.
    HRESULT Clone(IStream** stream) override
    {
        if (!stream)
            return STG_E_INVALIDPOINTER;
        auto* clone = new (std::nothrow) HGlobalStream(m_backing);
        if (!clone)
            return E_OUTOFMEMORY;
        clone->m_position = m_position;
        *stream = clone;
        return S_OK;
    }

    HGLOBAL Memory() const { return m_backing->memory; }

private:
    bool Resize(size_t size)
    {
        size_t capacity = GlobalSize(m_backing->memory);
        if (size > capacity) {
            // Growing by half at least keeps many small writes from reallocating each time:
            // capacity 100 with 101 needed becomes 150, with 400 needed 400.
            size_t grown = std::max(size, capacity + capacity / 2);
            HGLOBAL moved = GlobalReAlloc(m_backing->memory, grown, GMEM_MOVEABLE);
            if (!moved)
                return false;
            m_backing->memory = moved;
        }
        // Shrinking just lowers this number; the block keeps its capacity for later growth.
        m_backing->size = size;
        return true;
    }

    std::shared_ptr<Backing> m_backing;
    size_t m_position = 0;
    // Starts at 1 for the creator, so a new stream is handed out without AddRef.
    std::atomic<ULONG> m_references{1};
};

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    auto backing = std::make_shared<Backing>();
    if (memory) {
        if (!HeaderOf(memory))
            return E_INVALIDARG;
        backing->memory = memory;
        // The whole block counts as content, so a stream over a 100-byte block starts with size
        // 100 at position 0.
        backing->size = GlobalSize(memory);
        backing->deleteOnRelease = deleteOnRelease != FALSE;
    } else {
        backing->memory = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (!backing->memory)
            return E_OUTOFMEMORY;
        // Without deleteOnRelease the caller has to fetch this block with GetHGlobalFromStream
        // before the last Release, or its handle is lost.
        backing->deleteOnRelease = deleteOnRelease != FALSE;
    }
    auto* created = new (std::nothrow) HGlobalStream(std::move(backing));
    if (!created)
        return E_OUTOFMEMORY;
    *stream = created;
    return S_OK;
}

HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* memory)
{
    if (!memory)
        return E_INVALIDARG;
    // Recognises this file's own stream class alone; a null or foreign stream gives null here. The
    // handle returned still belongs to the stream when deleteOnRelease is set.
    auto* own = dynamic_cast<HGlobalStream*>(stream);
    if (!own)
        return E_INVALIDARG;
    *memory = own->Memory();
    return S_OK;
}
