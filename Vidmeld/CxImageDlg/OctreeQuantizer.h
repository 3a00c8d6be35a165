// The octree colour quantizer: an optimised palette of at most a given
// number of colours for a packed device-independent bitmap, built by
// adding every pixel to an octree of colours and merging its deepest nodes
// whenever it holds more leaves than allowed. Its nodes come from a pool of
// its own.
#pragma once

#include "Platform/Gdi/WinGdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class COctreeQuantizer {
public:
    // The pool refuses nodes beyond this many (about 240 MB) unless told.
    static constexpr size_t kMaxNodes = size_t(1) << 22;

    // A tree of bits levels (8 at most) that keeps at most colours leaves
    // (16 at least), with at most maxNodes nodes in its pool.
    COctreeQuantizer(UINT colours, UINT bits, size_t maxNodes = kMaxNodes);
    virtual ~COctreeQuantizer();
    COctreeQuantizer(const COctreeQuantizer&) = delete;
    COctreeQuantizer& operator=(const COctreeQuantizer&) = delete;

    // Adds every pixel of a packed bitmap of 1, 4, 8 or 24 bits (palette
    // pictures through their colour table, alpha included; 24 bits with
    // alpha 0). FALSE for any other bit count (nothing is added), for a
    // bitmap whose rows run past size, and when the pool can give no more
    // nodes (the tree then holds what was added before).
    BOOL AddBitmap(const BYTE* packedDib, size_t size);
    UINT GetLeafCount() const { return m_leafCount; }
    // Writes the palette into a table of 4-byte entries (blue, green, red,
    // alpha) with room for max(paletteSize, 16) entries: the leaves in
    // child order when paletteSize is 16 or more (entries beyond them stay
    // as they are); else the (at most 16) leaves merged into paletteSize
    // groups of consecutive leaves, each the count-weighted mean.
    void FillPalette(RGBQUAD* table) const;

    // The palette index of pixel (x, y) of rows of 1, 4 or 8 bits: byte x,
    // the high nibble of byte x / 2 for even x and its low nibble for odd
    // x, or bit 7 - x mod 8 of byte x / 8; 0 for other depths.
    static BYTE PaletteIndexAt(UINT x, UINT y, UINT bits, UINT rowLength, const BYTE* rows);

private:
    // A node: 60 bytes, its children and list link as pool positions
    // (0 = none).
    struct Node {
        uint32_t isLeaf;
        uint32_t pixelCount;
        uint32_t redSum, greenSum, blueSum, alphaSum;
        uint32_t child[8];
        uint32_t next;
    };
    static_assert(sizeof(Node) == 60, "an octree node keeps its 60 bytes");

    bool InsertColour(uint32_t& slot, BYTE red, BYTE green, BYTE blue, BYTE alpha, UINT level);
    uint32_t NewNode(UINT level);
    // False when no node is left to merge.
    bool MergeDeepestNode();
    void FreeSubtree(uint32_t& slot);
    void CollectLeafColours(uint32_t node, RGBQUAD* table, UINT& index, UINT* counts) const;
    bool Add(BYTE red, BYTE green, BYTE blue, BYTE alpha);

    uint32_t m_root = 0;
    UINT m_leafCount = 0;
    uint32_t m_reducibleNodes[9] = {};
    UINT m_leafLimit;
    UINT m_paletteSize;
    UINT m_depth;
    std::vector<Node> m_pool;       // position 0 is never given
    std::vector<uint32_t> m_free;   // positions given back
    size_t m_maxNodes;
};
