// The picture buffer pool of a decoding video stream: the decoder takes its
// picture buffers from the pool (get_buffer2) and every buffer goes back to
// the pool when the last reference to it (decoder, filter graph, encoder)
// is dropped, so a stream of same-sized pictures allocates only a few
// buffers. A buffer of another size or pixel format is replaced on reuse.
//
// Buffers may be taken and returned on the decoder's threads; the pool
// locks. Closing the pool (its owner going away) frees the free buffers;
// buffers still referenced are freed when they come back.
#pragma once

#include "FFHeaders.h"

#include <mutex>

struct FFApi;
struct PictureBufferPool;

struct PoolFrameBuffer {
    uint8_t* base[4] = {};   // the image allocation is base[0]
    uint8_t* data[4] = {};
    int linesize[4] = {};
    int size = 0;            // bytes of the planes
    int width = 0;
    int height = 0;
    AVPixelFormat pixFmt = AV_PIX_FMT_NONE;
    int refcount = 0;
    PictureBufferPool* pool = nullptr;
    PoolFrameBuffer* next = nullptr;
};

struct PictureBufferPool {
    const FFApi* api = nullptr;
    std::mutex lock;
    PoolFrameBuffer* freeList = nullptr;
    int allocated = 0;       // buffers in existence (free or in use)
    bool closed = false;     // the owner let go; the last buffer back frees the pool
};

// A new empty pool.
PictureBufferPool* NewBufferPool(const FFApi& api);
// Gives a buffer of the decoder's current picture size to a frame
// (get_buffer2; the decoder context's opaque is the pool). 0 or a negative error.
int PoolGetBuffer(AVCodecContext* context, AVFrame* frame, int flags);
// Closes the pool and sets the pointer to null.
void FreeBufferPool(PictureBufferPool*& pool);
// Number of buffers the pool holds on its free list (for tests and statistics).
int FreeBufferCount(PictureBufferPool& pool);

// Owner of a stream's pool: closes it when the stream goes away.
class BufferPoolHandle {
public:
    BufferPoolHandle() = default;
    ~BufferPoolHandle() { FreeBufferPool(m_pool); }
    BufferPoolHandle(const BufferPoolHandle&) = delete;
    BufferPoolHandle& operator=(const BufferPoolHandle&) = delete;
    void Reset(PictureBufferPool* pool)
    {
        FreeBufferPool(m_pool);
        m_pool = pool;
    }
    PictureBufferPool* Get() const { return m_pool; }

private:
    PictureBufferPool* m_pool = nullptr;
};
