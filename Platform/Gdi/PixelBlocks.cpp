// The pool of large pixel blocks shared by the GDI and GDI+ layers.
#include "Platform/Gdi/PixelBlocks.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace PixelBlocks {

namespace {

// Blocks below this size come from the ordinary heap.
constexpr std::size_t kSmallestPooledBlock = 256 * 1024;
// What the pool keeps at most: enough blocks for a repaint of layers of
// several sizes (each drawing takes a box and its copy).
constexpr std::size_t kPooledBlocks = 32;
constexpr std::size_t kPooledBytes = 64u << 20;

struct BlockPool {
    std::mutex mutex;
    std::vector<std::pair<std::size_t, void*>> blocks; // oldest first
    std::size_t bytes = 0;
};

BlockPool& Pool()
{
    // Never destroyed: pictures may be freed while the program ends.
    static BlockPool* pool = new BlockPool;
    return *pool;
}

// Under the address sanitizer every block is fresh, so that it still finds
// use after free.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

void* Pooled(std::size_t bytes)
{
    BlockPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (std::size_t i = pool.blocks.size(); i-- > 0;) {
        if (pool.blocks[i].first == bytes) {
            void* block = pool.blocks[i].second;
            pool.blocks.erase(pool.blocks.begin() + static_cast<std::ptrdiff_t>(i));
            pool.bytes -= bytes;
            return block;
        }
    }
    return nullptr;
}

} // namespace

void* Take(std::size_t bytes, bool zeroed)
{
    bytes = bytes ? bytes : 1;
    if (kPooling && bytes >= kSmallestPooledBlock)
        if (void* block = Pooled(bytes)) {
            if (zeroed)
                std::memset(block, 0, bytes);
            return block;
        }
    // Fresh zeroed memory comes from calloc, which hands out new pages
    // without clearing them again.
    void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Give(void* block, std::size_t bytes)
{
    if (!block)
        return;
    bytes = bytes ? bytes : 1;
    if (!kPooling || bytes < kSmallestPooledBlock || bytes > kPooledBytes) {
        std::free(block);
        return;
    }
    std::vector<void*> freed;
    {
        BlockPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.blocks.emplace_back(bytes, block);
        pool.bytes += bytes;
        while (pool.blocks.size() > kPooledBlocks || pool.bytes > kPooledBytes) {
            freed.push_back(pool.blocks.front().second);
            pool.bytes -= pool.blocks.front().first;
            pool.blocks.erase(pool.blocks.begin());
        }
    }
    for (void* old : freed)
        std::free(old);
}

} // namespace PixelBlocks
