// The compression manager's table: the uncompressed DIB compressor and the
// compressors installed at run time.
#include "Vfw.h"

#include <cstring>
#include <mutex>

// Keeps a process-wide table of video compressors, seeded with the uncompressed DIB one, and
// answers lookups, listings and opens from it. Every access to the table runs under one lock, and
// handlers are compared after folding ASCII letters to upper case. Opening a compressor copies its
// table entry into a heap object, so a handle stays usable after that entry is replaced or
// removed, until it is closed.
struct ICOpenObject {
    VideoCompressorEntry entry;
    UINT mode = 0;
};

namespace {

// Uncompressed frames: the bits as they are.
class DibCompressor : public IVideoCompressor {
public:
    bool BeginCompress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int, int) override
    {
        // 40 bytes is the size of BITMAPINFOHEADER; a shorter format would make the copy below
        // read past its end.
        if (in.size() < 40)
            return false;
        BITMAPINFOHEADER header;
        std::memcpy(&header, in.data(), 40);
        // A negative height, meaning top-down rows, is accepted; only zero is refused.
        if (header.biCompression != 0 || header.biWidth <= 0 || header.biHeight == 0)
            return false;
        out = in;
        return true;
    }
    bool Compress(const uint8_t* bits, size_t size, std::vector<uint8_t>& frame, bool& key) override
    {
        frame.assign(bits, bits + size);
        // Each frame is stored whole and depends on no other, so each is a key frame.
        key = true;
        return true;
    }
    bool BeginDecompress(const std::vector<uint8_t>&) override { return false; }
    bool Decompress(const uint8_t*, size_t, uint8_t*) override { return false; }
};

std::mutex g_lock;

// Built on first use. Callers hold g_lock for as long as they use the reference, because
// installing or removing can move the entries.
std::vector<VideoCompressorEntry>& Table()
{
    static std::vector<VideoCompressorEntry> table = {
        {comptypeDIB, L"DIB", L"Full Frames (Uncompressed)", [] { return std::make_unique<DibCompressor>(); }}};
    return table;
}

FOURCC Upper(FOURCC f)
{
    FOURCC r = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t c = uint8_t(f >> (8 * i));
        // Only a to z change, so 'dib ' becomes 'DIB ' with its space kept.
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 32);
        r |= FOURCC(c) << (8 * i);
    }
    return r;
}

void Fill(const VideoCompressorEntry& entry, ICINFO* info)
{
    std::memset(info, 0, sizeof(*info));
    info->dwSize = sizeof(ICINFO);
    info->fccType = ICTYPE_VIDEO;
    info->fccHandler = entry.handler;
    info->dwVersion = 1;
    info->dwVersionICM = 0x0104;
    // Copying at most 15 of 16 characters leaves the last zero from memset as terminator; the
    // description works likewise with 127 of 128.
    std::wcsncpy(info->szName, entry.name.c_str(), 15);
    std::wcsncpy(info->szDescription, entry.description.c_str(), 127);
}

} // namespace

void ICInstallCompressor(const VideoCompressorEntry& entry)
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (VideoCompressorEntry& e : Table())
        if (Upper(e.handler) == Upper(entry.handler)) {
            // Replacing in place keeps the entry's index for ICInfo.
            e = entry;
            return;
        }
    Table().push_back(entry);
}

BOOL ICRemoveCompressor(FOURCC handler)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto& table = Table();
    for (auto e = table.begin(); e != table.end(); ++e)
        if (Upper(e->handler) == Upper(handler)) {
            table.erase(e);
            return TRUE;
        }
    return FALSE;
}

std::unique_ptr<IVideoCompressor> ICMakeCompressor(FOURCC handler)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Handler 0 also selects the DIB entry. The factory runs with g_lock held, so it must not call
    // back into the table functions: the mutex is not recursive.
    for (const VideoCompressorEntry& e : Table())
        if (Upper(e.handler) == Upper(handler) || (handler == 0 && e.handler == comptypeDIB))
            return e.make ? e.make() : nullptr;
    return nullptr;
}

BOOL ICInfo(DWORD fccType, DWORD index, ICINFO* info)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!info || (fccType != ICTYPE_VIDEO && fccType != 0) || index >= Table().size())
        return FALSE;
    Fill(Table()[index], info);
    return TRUE;
}

HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT mode)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (fccType != ICTYPE_VIDEO && fccType != 0)
        return nullptr;
    for (const VideoCompressorEntry& e : Table())
        if (Upper(e.handler) == Upper(fccHandler))
            return new ICOpenObject{e, mode};
    return nullptr;
}

LRESULT ICGetInfo(HIC hic, ICINFO* info, DWORD size)
{
    if (!hic || !info || size < sizeof(ICINFO))
        return 0;
    // Reads the handle's own copy, so no lock is needed.
    Fill(hic->entry, info);
    return sizeof(ICINFO);
}

LRESULT ICClose(HIC hic)
{
    delete hic;
    return 0;
}

std::vector<std::pair<FOURCC, std::wstring>> AviVideoCompressorChoices()
{
    std::lock_guard<std::mutex> lock(g_lock);
    std::vector<std::pair<FOURCC, std::wstring>> choices;
    for (const VideoCompressorEntry& e : Table())
        choices.emplace_back(e.handler, e.description);
    return choices;
}
