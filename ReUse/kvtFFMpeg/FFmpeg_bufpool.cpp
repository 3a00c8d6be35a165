/*
 * Recycles decoder picture memory through a singly linked free list guarded by the pool's mutex.
 * PoolGetBuffer pops the head of the list or allocates, then wraps the memory in a
 * reference-counted AVBuffer whose release callback, UnrefPoolBuffer, pushes it back. The count of
 * existing buffers also decides the pool's own lifetime: FreeBufferPool marks the pool closed, and
 * either that call or the return of the last outstanding buffer deletes it. Helpers that change
 * the count run with the lock held.
 */
#include "FFmpeg_bufpool.h"

#include "FFApi.h"

#include <algorithm>

namespace {

// Bytes a decoder may read past the end of a picture (SIMD over-reads).
constexpr int kTailPadding = 16 + 64;

void DestroyBuffer(PictureBufferPool& pool, PoolFrameBuffer* buffer)
{
    pool.api->av_freep(&buffer->base[0]);
    delete buffer;
    --pool.allocated;
}

// A buffer for pictures of the frame's size and format, its lines aligned as
// the decoder needs them. 0 or a negative error.
int AllocPoolBuffer(PictureBufferPool& pool, AVCodecContext* context, const AVFrame* frame, PoolFrameBuffer*& result)
{
    const FFApi& api = *pool.api;
    const AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
    int width = frame->width;
    int height = frame->height;
    int lineAlign[AV_NUM_DATA_POINTERS] = {};
    api.avcodec_align_dimensions2(context, &width, &height, lineAlign);
    int align = 32;
    for (int i = 0; i < 4; ++i)
        align = std::max(align, lineAlign[i]);

    auto* buffer = new PoolFrameBuffer;
    // The width is padded first, then each line size again, because a subsampled plane can lose
    // the alignment: with align 32, a 720 wide 4:2:0 picture gets 736 luma bytes, and its 368
    // chroma bytes become 384.
    int ret = api.av_image_fill_linesizes(buffer->linesize, format, FFALIGN(width, align));
    if (ret >= 0) {
        for (int& lineSize : buffer->linesize)
            lineSize = FFALIGN(lineSize, align);
        // With a null base this only computes the total byte count; the real plane pointers are
        // set after the allocation.
        ret = api.av_image_fill_pointers(buffer->data, format, height, nullptr, buffer->linesize);
    }
    if (ret >= 0) {
        buffer->size = ret;
        buffer->base[0] = static_cast<uint8_t*>(api.av_malloc(static_cast<size_t>(ret) + kTailPadding + align));
        if (!buffer->base[0])
            ret = AVERROR(ENOMEM);
    }
    if (ret < 0) {
        api.av_log(context, AV_LOG_ERROR, "alloc_buffer: av_image_alloc() failed\n");
        delete buffer;
        return ret;
    }
    api.av_image_fill_pointers(buffer->data, format, height, buffer->base[0], buffer->linesize);
    // Planes 1 to 3 point into the single allocation, so only base[0] may be freed.
    for (int i = 1; i < 4; ++i)
        buffer->base[i] = buffer->data[i];
    // The unpadded frame size is kept, since PoolGetBuffer compares it with the next frame's size.
    buffer->width = frame->width;
    buffer->height = frame->height;
    buffer->pixFmt = format;
    buffer->pool = &pool;
    ++pool.allocated;
    result = buffer;
    return 0;
}

// Called when the last reference to a picture of the buffer is dropped.
void UnrefPoolBuffer(void* opaque, uint8_t*)
{
    auto* buffer = static_cast<PoolFrameBuffer*>(opaque);
    PictureBufferPool* pool = buffer->pool;
    std::unique_lock<std::mutex> guard(pool->lock);
    --buffer->refcount;
    if (!pool->closed) {
        buffer->next = pool->freeList;
        pool->freeList = buffer;
        return;
    }
    DestroyBuffer(*pool, buffer);
    const bool last = pool->allocated == 0;
    // The mutex is a member of the pool, so it must be released before the pool is deleted.
    guard.unlock();
    if (last)
        delete pool;
}

} // namespace

// Only the address of the function table is kept, so the table must outlive the pool and its last
// buffer.
PictureBufferPool* NewBufferPool(const FFApi& api)
{
    auto* pool = new PictureBufferPool;
    pool->api = &api;
    return pool;
}

int PoolGetBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    auto* pool = static_cast<PictureBufferPool*>(context->opaque);
    const FFApi& api = *pool->api;
    if (context->codec_type != AVMEDIA_TYPE_VIDEO)
        return api.avcodec_default_get_buffer2(context, frame, flags);
    if (frame->width <= 0 || frame->height <= 0 || frame->format < 0 ||
        !api.av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format))) {
        api.av_log(context, AV_LOG_ERROR, "codec_get_buffer: image parameters invalid\n");
        return -1;
    }

    std::unique_lock<std::mutex> guard(pool->lock);
    PoolFrameBuffer* buffer = pool->freeList;
    if (buffer)
        pool->freeList = buffer->next;
    // Only the head of the list is looked at. After a size change the old buffers are therefore
    // replaced one per request.
    if (buffer && (buffer->width != frame->width || buffer->height != frame->height || buffer->pixFmt != frame->format)) {
        DestroyBuffer(*pool, buffer);
        buffer = nullptr;
    }
    if (!buffer) {
        int ret = AllocPoolBuffer(*pool, context, frame, buffer);
        if (ret < 0)
            return ret;
    }
    if (buffer->refcount != 0) {
        api.av_log(context, AV_LOG_FATAL, "Assertion %s failed at %s:%d\n", "!buf->refcount", __FILE__, __LINE__);
        return AVERROR_BUG;
    }
    buffer->next = nullptr;
    buffer->refcount = 1;
    // Released here because UnrefPoolBuffer, called below on failure, takes the same non-recursive
    // mutex.
    guard.unlock();

    frame->buf[0] = api.av_buffer_create(buffer->base[0], static_cast<size_t>(buffer->size), UnrefPoolBuffer, buffer, 0);
    if (!frame->buf[0]) {
        // No AVBuffer exists to run the callback, so the buffer is put back by hand.
        UnrefPoolBuffer(buffer, nullptr);
        return AVERROR(ENOMEM);
    }
    for (int i = 0; i < 4; ++i) {
        frame->data[i] = buffer->data[i];
        frame->linesize[i] = buffer->linesize[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

void FreeBufferPool(PictureBufferPool*& pool)
{
    if (!pool)
        return;
    PictureBufferPool* closing = pool;
    pool = nullptr;
    std::unique_lock<std::mutex> guard(closing->lock);
    // Set under the lock, so a buffer returned later is destroyed instead of joining the free
    // list.
    closing->closed = true;
    while (PoolFrameBuffer* buffer = closing->freeList) {
        closing->freeList = buffer->next;
        DestroyBuffer(*closing, buffer);
    }
    const bool last = closing->allocated == 0;
    guard.unlock();
    if (last)
        delete closing;
}

int FreeBufferCount(PictureBufferPool& pool)
{
    std::lock_guard<std::mutex> guard(pool.lock);
    int count = 0;
    for (PoolFrameBuffer* buffer = pool.freeList; buffer; buffer = buffer->next)
        ++count;
    return count;
}
