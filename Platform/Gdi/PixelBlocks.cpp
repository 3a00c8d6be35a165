// The pool of large pixel blocks shared by the GDI and GDI+ layers, and
// where the largest of them are mapped.
#include "Platform/Gdi/PixelBlocks.h"

#include <sys/mman.h>

#include <cstdint>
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
// Blocks of at least half a huge page are mapped on their own, on a huge
// page's boundary and in whole huge pages, with huge pages asked for: the
// first touch of a frame then brings in 2 MB at once instead of a page of
// 4 KB, and a fresh page costs far more than its clearing (above all under
// a virtual machine). The rounding adds at most the block's own size.
constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kSmallestMappedBlock = kHugePage / 2;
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

// Under the address sanitizer every block comes fresh from the heap, neither
// pooled nor mapped here, so that it still finds use after free and overruns.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kManaged = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kManaged = false;
#else
constexpr bool kManaged = true;
#endif
#else
constexpr bool kManaged = true;
#endif

bool Mapped(std::size_t bytes) { return kManaged && bytes >= kSmallestMappedBlock; }

// The memory a block takes.
std::size_t Footprint(std::size_t bytes)
{
    return Mapped(bytes) ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
}

// A fresh zeroed block of Footprint(bytes), or null.
void* MapHuge(std::size_t bytes)
{
    const std::size_t length = Footprint(bytes);
    // Mapped with a huge page to spare, then cut to the boundary.
    void* area = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(area, aligned - start);
    if (const std::size_t tail = start + kHugePage - aligned)
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: without huge pages the block is faulted in as before.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void Free(void* block, std::size_t bytes)
{
    if (Mapped(bytes))
        munmap(block, Footprint(bytes));
    else
        std::free(block);
}

void* Pooled(std::size_t bytes)
{
    BlockPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (std::size_t i = pool.blocks.size(); i-- > 0;) {
        if (pool.blocks[i].first == bytes) {
            void* block = pool.blocks[i].second;
            pool.blocks.erase(pool.blocks.begin() + static_cast<std::ptrdiff_t>(i));
            pool.bytes -= Footprint(bytes);
            return block;
        }
    }
    return nullptr;
}

} // namespace

void* Take(std::size_t bytes, bool zeroed)
{
    bytes = bytes ? bytes : 1;
    if (kManaged && bytes >= kSmallestPooledBlock)
        if (void* block = Pooled(bytes)) {
            if (zeroed)
                std::memset(block, 0, bytes);
            return block;
        }
    // Fresh zeroed memory comes from the system or from calloc, which hand
    // out new pages without clearing them again.
    void* block = Mapped(bytes) ? MapHuge(bytes) : zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Give(void* block, std::size_t bytes)
{
    if (!block)
        return;
    bytes = bytes ? bytes : 1;
    if (!kManaged || bytes < kSmallestPooledBlock || Footprint(bytes) > kPooledBytes) {
        Free(block, bytes);
        return;
    }
    std::vector<std::pair<std::size_t, void*>> freed;
    {
        BlockPool& pool = Pool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.blocks.emplace_back(bytes, block);
        pool.bytes += Footprint(bytes);
        while (pool.blocks.size() > kPooledBlocks || pool.bytes > kPooledBytes) {
            freed.push_back(pool.blocks.front());
            pool.bytes -= Footprint(pool.blocks.front().first);
            pool.blocks.erase(pool.blocks.begin());
        }
    }
    for (const auto& [size, old] : freed)
        Free(old, size);
}

} // namespace PixelBlocks
