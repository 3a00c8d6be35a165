/*
 * Builds a palette by sorting pixels into a tree that branches on one bit of red, green and blue
 * per level. AddBitmap passes each pixel to Add, which inserts it and then merges deep nodes until
 * the leaf limit holds again; FillPalette afterwards turns the leaves' sums into mean colours.
 * Nodes refer to each other by position in m_pool, and merged ones go to m_free for reuse. Inner
 * nodes are also linked in one list per level, which is how a merge finds its candidate.
 */
#include "Vidmeld/CxImageDlg/OctreeQuantizer.h"

#include "Vidmeld/CxImageDlg/PackedDib.h"

#include <algorithm>
#include <new>

namespace {

constexpr BYTE kLevelMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

BYTE Component(unsigned long long sum, unsigned long long count)
{
    // Adding a half makes the cast round to nearest: a sum of 5 over 2 pixels gives 3. A mean of
    // 255 becomes 255.5 and is held at 255.
    const double v = double(sum) / double(count) + 0.5;
    return BYTE(std::min(v, 255.0));
}

} // namespace

COctreeQuantizer::COctreeQuantizer(UINT colours, UINT bits, size_t maxNodes)
    : m_leafLimit(colours < 16 ? 16 : colours), m_paletteSize(colours), m_depth(bits < 8 ? bits : 8),
      m_maxNodes(maxNodes)
{
    // Takes up position 0, so that 0 can mean "no node" in child slots, list links and m_root.
    m_pool.resize(1);
}

COctreeQuantizer::~COctreeQuantizer()
{
    if (m_root)
        FreeSubtree(m_root);
}

uint32_t COctreeQuantizer::NewNode(UINT level)
{
    uint32_t at;
    if (!m_free.empty()) {
        at = m_free.back();
        m_free.pop_back();
        // A reused node still holds its old sums and children, so it is cleared first.
        m_pool[at] = Node{};
    } else {
        // The size includes the unused position 0, so exactly m_maxNodes nodes can be made.
        if (m_pool.size() > m_maxNodes)
            return 0;
        try {
            m_pool.push_back(Node{});
        } catch (const std::bad_alloc&) {
            return 0;
        }
        at = uint32_t(m_pool.size() - 1);
    }
    Node& node = m_pool[at];
    node.isLeaf = level == m_depth;
    if (node.isLeaf) {
        ++m_leafCount;
    } else {
        // Only inner nodes enter the list of their level; leaves have nothing to merge.
        node.next = m_reducibleNodes[level];
        m_reducibleNodes[level] = at;
    }
    return at;
}

bool COctreeQuantizer::InsertColour(uint32_t& slot, BYTE red, BYTE green, BYTE blue, BYTE alpha, UINT level)
{
    if (!slot && !(slot = NewNode(level)))
        return false;
    // Positions, not references: a new node may move the pool.
    for (uint32_t at = slot;; ++level) {
        // A merged node is a leaf above the full depth, so the descent may end early. Leaves at
        // m_depth end it at level 8 at the latest, before kLevelMask runs out.
        if (m_pool[at].isLeaf) {
            Node& node = m_pool[at];
            ++node.pixelCount;
            node.redSum += red;
            node.greenSum += green;
            node.blueSum += blue;
            node.alphaSum += alpha;
            return true;
        }
        const BYTE mask = kLevelMask[level];
        const int shift = 7 - int(level);
        // One bit of each component picks the child: at level 0, red 200, green 100 and blue 130
        // have top bits 1, 0 and 1, giving child 5; at level 1 the bits 1, 1 and 0 give child 6.
        const int child = ((red & mask) >> shift) * 4 + ((green & mask) >> shift) * 2 + ((blue & mask) >> shift);
        uint32_t next = m_pool[at].child[child];
        if (!next) {
            if (!(next = NewNode(level + 1)))
                return false;
            m_pool[at].child[child] = next;
        }
        at = next;
    }
}

bool COctreeQuantizer::MergeDeepestNode()
{
    if (m_depth == 0)
        return false;
    // Inner nodes exist only down to m_depth - 1. Taking the deepest one means its children are
    // all leaves, so they are in no list and can be given back directly.
    UINT level = m_depth - 1;
    while (level > 0 && !m_reducibleNodes[level])
        --level;
    const uint32_t at = m_reducibleNodes[level];
    if (!at)
        return false;
    m_reducibleNodes[level] = m_pool[at].next;
    UINT children = 0;
    for (uint32_t& child : m_pool[at].child) {
        if (!child)
            continue;
        const Node c = m_pool[child];
        Node& node = m_pool[at];
        node.redSum += c.redSum;
        node.greenSum += c.greenSum;
        node.blueSum += c.blueSum;
        node.alphaSum += c.alphaSum;
        node.pixelCount += c.pixelCount;
        m_free.push_back(child);
        child = 0;
        ++children;
    }
    m_pool[at].isLeaf = 1;
    // The children vanish and their parent becomes a leaf: four children lower the count by 3, a
    // single child leaves it unchanged.
    m_leafCount -= children - 1;
    return true;
}

void COctreeQuantizer::FreeSubtree(uint32_t& slot)
{
    for (uint32_t& child : m_pool[slot].child)
        if (child)
            FreeSubtree(child);
    m_free.push_back(slot);
    slot = 0;
}

bool COctreeQuantizer::Add(BYTE red, BYTE green, BYTE blue, BYTE alpha)
{
    if (!InsertColour(m_root, red, green, blue, alpha, 0))
        return false;
    // One merge may not lower the count, when the node had a single child, hence the loop.
    while (m_leafCount > m_leafLimit && MergeDeepestNode()) {
    }
    return true;
}

BYTE COctreeQuantizer::PaletteIndexAt(UINT x, UINT y, UINT bits, UINT rowLength, const BYTE* rows)
{
    const BYTE* row = rows + size_t(y) * rowLength;
    switch (bits) {
    case 8: return row[x];
    case 4: return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    default: return 0;
    }
}

BOOL COctreeQuantizer::AddBitmap(const BYTE* packedDib, size_t size)
{
    PackedDibRows dib;
    if (!ReadPackedDib(packedDib, size, dib))
        return FALSE;
    if (dib.bits == 1 || dib.bits == 4 || dib.bits == 8) {
        for (UINT y = 0; y < dib.height; ++y)
            for (UINT x = 0; x < dib.width; ++x) {
                // ReadPackedDib has checked that the table holds an entry for every index these
                // depths can express. Entries are stored blue, green, red, alpha.
                const BYTE* entry = dib.table + 4 * PaletteIndexAt(x, y, dib.bits, dib.rowLength, dib.rows);
                if (!Add(entry[2], entry[1], entry[0], entry[3]))
                    return FALSE;
            }
        return TRUE;
    }
    if (dib.bits != 24)
        return FALSE;
    const BYTE* p = dib.rows;
    // The inner loop leaves p after the last pixel, and the padding takes it to the next row: 5
    // pixels use 15 bytes of a 16-byte row, so 1 is skipped.
    for (UINT y = 0; y < dib.height; ++y, p += dib.rowPadding)
        for (UINT x = 0; x < dib.width; ++x, p += 3)
            if (!Add(p[2], p[1], p[0], 0))
                return FALSE;
    return TRUE;
}

void COctreeQuantizer::CollectLeafColours(uint32_t at, RGBQUAD* table, UINT& index, UINT* counts) const
{
    const Node& node = m_pool[at];
    if (node.isLeaf) {
        const unsigned long long n = std::max<uint32_t>(node.pixelCount, 1);
        table[index] = RGBQUAD{Component(node.blueSum, n), Component(node.greenSum, n), Component(node.redSum, n),
                               Component(node.alphaSum, n)};
        if (counts)
            counts[index] = node.pixelCount;
        ++index;
        return;
    }
    for (uint32_t child : node.child)
        if (child)
            CollectLeafColours(child, table, index, counts);
}

void COctreeQuantizer::FillPalette(RGBQUAD* table) const
{
    if (!m_root)
        return;
    UINT index = 0;
    // From 16 colours on, the leaf limit equals the palette size, so the leaves fit the table
    // directly.
    if (m_paletteSize >= 16) {
        CollectLeafColours(m_root, table, index, nullptr);
        return;
    }
    // Smaller palettes still use a limit of 16 leaves, which bounds both arrays.
    RGBQUAD leaves[16];
    UINT counts[16];
    CollectLeafColours(m_root, leaves, index, counts);
    if (m_paletteSize >= m_leafCount) {
        std::copy(leaves, leaves + m_leafCount, table);
        return;
    }
    for (UINT j = 0; j < m_paletteSize; ++j) {
        // Splits the leaves into neighbouring groups without gaps or overlap: 16 leaves into 5
        // colours gives 0-3, 3-6, 6-9, 9-12 and 12-16, each end exclusive.
        const UINT first = j * m_leafCount / m_paletteSize, last = (j + 1) * m_leafCount / m_paletteSize;
        unsigned long long sum[4] = {0, 0, 0, 0}, n = 0;
        for (UINT k = first; k < last; ++k) {
            sum[0] += (unsigned long long)leaves[k].rgbBlue * counts[k];
            sum[1] += (unsigned long long)leaves[k].rgbGreen * counts[k];
            sum[2] += (unsigned long long)leaves[k].rgbRed * counts[k];
            sum[3] += (unsigned long long)leaves[k].rgbReserved * counts[k];
            n += counts[k];
        }
        if (n)
            table[j] = RGBQUAD{Component(sum[0], n), Component(sum[1], n), Component(sum[2], n), Component(sum[3], n)};
    }
}
