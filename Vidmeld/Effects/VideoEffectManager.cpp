/*
 * Draws video effects by number through a table of functions, makes the default parameter block of
 * each effect, and loads the pictures the effects work with. A block is plain bytes with
 * little-endian fields: BlockWriter lays them out at fixed offsets, and EffectParams reads them
 * back with a fallback for fields the block does not hold. RenderEffect wraps such a block
 * together with the manager and a name and calls the table entry. Some defaults record whether a
 * sprite or the overlay picture is present, so those should be loaded before the defaults are
 * asked for. Picture lists run parallel to their name lists, with null standing in for a picture
 * that failed to load.
 */
#include "Vidmeld/Effects/VideoEffectManager.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "Vidmeld/Effects/VideoEffects.h"

#include "ReUse/FileManager.h"
#include "ReUse/FolderPaths.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/StringManager.h"
#include "ReUse/TextFiles.h"

#include "Platform/Gdi/WinGdi.h"

#include <cstring>
#include <initializer_list>

// The returned pointer owns the image. GDI+ can hand out an image object whose decoding failed, so
// its status and width are tested as well; callers get either a usable picture or null.
std::shared_ptr<Gdiplus::Image> LoadDataPicture(const CString& path)
{
    std::shared_ptr<Gdiplus::Image> picture(LoadEncryptedImage(path));
    if (picture && (picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0))
        picture.reset();
    return picture;
}

// ------------------------------------------------------------ EffectParams

int32_t EffectParams::Int32(size_t offset, int32_t fallback) const
{
    // The fallback passes through unsigned and back without loss: -1 travels as 0xFFFFFFFF and
    // returns as -1.
    return static_cast<int32_t>(UInt32(offset, static_cast<uint32_t>(fallback)));
}

uint32_t EffectParams::UInt32(size_t offset, uint32_t fallback) const
{
    // The field is put together byte by byte, so the offset need not be aligned and the byte order
    // of the machine does not matter: bytes 10 27 00 00 (hex) give 0x2710, that is 10000.
    if (!Has(offset, 4))
        return fallback;
    const uint8_t* p = m_bytes + offset;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int8_t EffectParams::Int8(size_t offset, int8_t fallback) const
{
    // The same byte reads differently by sign: 0xFF is -1 here and 255 through UInt8.
    return Has(offset, 1) ? static_cast<int8_t>(m_bytes[offset]) : fallback;
}

uint8_t EffectParams::UInt8(size_t offset, uint8_t fallback) const
{
    return Has(offset, 1) ? m_bytes[offset] : fallback;
}

float EffectParams::Float(size_t offset, float fallback) const
{
    // The range is tested here and not left to UInt32, whose fallback would be taken for the bits
    // of a float. The bits are copied, not converted: 0x40000000 becomes 2.0. A NaN in the block
    // comes through, so callers that need a finite number must test for it.
    if (!Has(offset, 4))
        return fallback;
    uint32_t bits = UInt32(offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// ------------------------------------------------------------ render table

namespace {

// The entry of an effect that is not drawn yet.
void DrawNothing(CDC*, CRect*, Gdiplus::Bitmap**, const EffectParams*) {}

RenderTable BuildRenderTable()
{
    RenderTable table;
    // Filling comes first so that each slot can be called, since RenderEffect does not test for
    // null; the two calls below then put the real functions over it. Filling afterwards would wipe
    // them out.
    table.fill(&DrawNothing);
    EnterVideoEffects0To64(table);
    EnterVideoEffects65To106(table);
    return table;
}

} // namespace

const RenderTable& VideoEffectRenderTable()
{
    // Built on the first call and kept until the program ends; the language makes sure that
    // threads arriving together see one finished table.
    static const RenderTable table = BuildRenderTable();
    return table;
}

// ------------------------------------------------------------- the manager

CVideoEffectManager::CVideoEffectManager() : CVideoEffectManager(VideoEffectRenderTable()) {}

CVideoEffectManager::CVideoEffectManager(const RenderTable& table) : m_renderTable(table)
{
    // The column arrays hold addresses of member lists, and LoadTabTable later receives the lists
    // in the order they are added here. Swapping two of these lines would swap what the loaders
    // take for names and files.
    m_fsColumns.Add(&m_fsNames);
    m_fsColumns.Add(&m_fsSecond);
    m_spriteColumns.Add(&m_reservedNames);
    m_spriteColumns.Add(&m_spriteNames);
    m_textureColumns.Add(&m_textureColumn0);
    m_textureColumns.Add(&m_textureFiles);
}

CVideoEffectManager::~CVideoEffectManager() = default;

namespace {

// A block being made: zero-filled, fields stored little-endian.
class BlockWriter {
public:
    // The size is fixed here and the writers go through at(), so a field past the end throws
    // instead of spoiling memory. Bytes not written stay 0, and the cases below rely on that for
    // fields whose default is 0.
    explicit BlockWriter(size_t size) : m_bytes(size, 0) {}
    void I32(size_t offset, int32_t value)
    {
        // The lowest byte goes first, and the shift works on an unsigned value to be well defined
        // for negative ones: -50 is 0xFFFFFFCE and is stored as CE FF FF FF.
        for (int i = 0; i < 4; ++i)
            m_bytes.at(offset + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
    // Only the low byte is kept, so 255 is stored as FF and a reader may take it as 255 or as -1.
    void I8(size_t offset, int value) { m_bytes.at(offset) = static_cast<uint8_t>(value); }
    void F32(size_t offset, float value)
    {
        // The bit pattern is stored, not a rounded number: 2.0f is 0x40000000 and lands as 00 00
        // 00 40, which EffectParams::Float turns back into 2.0.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        I32(offset, static_cast<int32_t>(bits));
    }
    // Consecutive int32 fields from an offset.
    void Ints(size_t offset, std::initializer_list<int32_t> values)
    {
        // Each value takes four bytes: three values from offset 16 fill 16, 20 and 24 and end
        // before 28.
        for (int32_t v : values) {
            I32(offset, v);
            offset += 4;
        }
    }
    void Floats(size_t offset, std::initializer_list<float> values)
    {
        for (float v : values) {
            F32(offset, v);
            offset += 4;
        }
    }
    // Moves the bytes out, so the writer is spent afterwards; each case makes its own.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// The token of a reference slot.
constexpr int32_t kSet = 1;
// Zero is also what an unwritten slot holds, so a slot left alone reads as null.
constexpr int32_t kNull = 0;

bool IsTextureEffect(int id)
{
    // These ids share one 20-byte block that starts with the texture list's token. They are tested
    // before the switch, so a case added there for one of them would not be reached.
    return id == 13 || id == 16 || id == 18 || (id >= 20 && id <= 43) || id == 50 || (id >= 76 && id <= 80) ||
           id == 85 || id == 86;
}

// The LOGFONT of the device-default stock font at an offset, field by field.
void StoreDeviceDefaultFont(BlockWriter& block, size_t offset)
{
    // Zeroed first, so a failing GetObject leaves an empty font and not stray bytes.
    LOGFONT font{};
    GetObject(GetStockObject(DEVICE_DEFAULT_FONT), sizeof(font), &font);
    // Five four-byte values take 20 bytes, the eight flags follow at 20 and the face name at 28,
    // one byte per character. With the 32 characters of LF_FACESIZE the font takes 60 bytes.
    block.Ints(offset, {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight});
    const BYTE flags[8] = {font.lfItalic,        font.lfUnderline,     font.lfStrikeOut, font.lfCharSet,
                           font.lfOutPrecision,  font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    for (int i = 0; i < 8; ++i)
        block.I8(offset + 20 + i, flags[i]);
    for (int i = 0; i < LF_FACESIZE; ++i)
        block.I8(offset + 28 + i, static_cast<BYTE>(font.lfFaceName[i]));
}

} // namespace

std::vector<uint8_t> CVideoEffectManager::DefaultEffectParams(int id) const
{
    // An empty result means that the effect has no default parameters. The offsets and sizes below
    // are the layout the effects read, so a changed block has to change together with its reader.
    if (IsTextureEffect(id)) {
        BlockWriter b(20);
        b.I32(0, kSet); // the texture list
        return b.Take();
    }
    switch (id) {
    case 0: {
        // Six single-byte fields hold 100, 100, 90, 85, 80 and 255; the other 18 bytes stay 0.
        BlockWriter b(24);
        for (int i : {0, 1})
            b.I8(i, 100);
        b.I8(2, 90), b.I8(3, 85), b.I8(4, 80), b.I8(5, 255);
        return b.Take();
    }
    case 3: {
        BlockWriter b(16);
        b.Ints(0, {0x007C8976, 0x00FFFFFF, 16});
        b.I8(12, 40);
        return b.Take();
    }
    case 4: { BlockWriter b(12); b.Ints(0, {10, 8, 8}); return b.Take(); }
    case 5: { BlockWriter b(16); b.Ints(0, {5, 5, 20, 15}); return b.Take(); }
    case 7: { BlockWriter b(4); b.I32(0, 250); return b.Take(); }
    case 8: { BlockWriter b(8); b.Ints(0, {3, 3}); return b.Take(); }
    case 9: { BlockWriter b(12); b.Ints(0, {40, 50, 50}); return b.Take(); }
    case 10: { BlockWriter b(12); b.Ints(0, {40, 20, 10}); return b.Take(); }
    case 11: { BlockWriter b(4); b.I32(0, 10); return b.Take(); }
    case 15: { BlockWriter b(16); b.I32(0, 11); return b.Take(); }
    case 17: {
        // Lists, the sprite named "16" (null while none is), its name, the
        // maximum and second sizes and the count.
        const int sprite = FindSprite("16");
        BlockWriter b(28);
        b.Ints(0, {kSet, kSet, sprite >= 0 && m_sprites[size_t(sprite)] ? kSet : kNull, kSet, 30, 30, 200});
        return b.Take();
    }
    // The casts are needed because these values exceed the largest int32 and a braced list refuses
    // to narrow a constant.
    case 19: { BlockWriter b(8); b.Ints(0, {int32_t(0xFF000000), int32_t(0xFFFFFFFF)}); return b.Take(); }
    case 46: { BlockWriter b(4); b.I32(0, 100); return b.Take(); }
    case 51: { BlockWriter b(4); b.I32(0, 32); return b.Take(); }
    case 52: { BlockWriter b(4); b.I32(0, 6); return b.Take(); }
    case 53: { BlockWriter b(4); b.I32(0, 4); return b.Take(); }
    case 54: { BlockWriter b(4); b.I32(0, 50); return b.Take(); }
    case 55:
    case 56: { BlockWriter b(4); b.I32(0, 60); return b.Take(); }
    case 63:
    // The effect's own number goes into the first byte, which is all that tells the two blocks
    // apart; bytes 1 to 3 stay 0 and the 30 sits at offset 4.
    case 64: { BlockWriter b(8); b.I8(0, id); b.I32(4, 30); return b.Take(); }
    case 66:
    case 67: { BlockWriter b(8); b.Ints(0, {0, 200}); return b.Take(); }
    case 69: { BlockWriter b(12); b.I32(0, 10); return b.Take(); }
    case 70: { BlockWriter b(8); b.Ints(0, {20, 20}); return b.Take(); }
    case 71: { BlockWriter b(8); b.I32(0, -50); return b.Take(); }
    case 81: { BlockWriter b(8); b.I32(0, 200); return b.Take(); }
    case 82: { BlockWriter b(4); b.I32(0, 80); return b.Take(); }
    case 83: { BlockWriter b(4); b.I32(0, 10); return b.Take(); }
    case 84: { BlockWriter b(24); b.Ints(0, {10, 0, 5, 2, 20, 500}); return b.Take(); }
    case 87: { BlockWriter b(20); b.Ints(0, {500, 10, 20, 20, 10}); return b.Take(); }
    case 88: { BlockWriter b(12); b.Ints(0, {30, 10, 1}); return b.Take(); }
    case 89: { BlockWriter b(12); b.Ints(0, {10, 20, 1}); return b.Take(); }
    case 90: { BlockWriter b(8); b.Ints(0, {2, 5}); return b.Take(); }
    // Four zero bytes are still a block: CreateDefaultEffectParams hands it out, while an empty
    // vector would give none.
    case 92: return std::vector<uint8_t>(4, 0);
    case 93: { BlockWriter b(1); b.I8(0, 1); return b.Take(); }
    case 94: { BlockWriter b(8); b.I32(0, 30); return b.Take(); }
    case 95: { BlockWriter b(20); b.Ints(0, {10, -10, 0, 0, 1}); return b.Take(); }
    case 96: { BlockWriter b(8); b.Ints(0, {30, 30}); return b.Take(); }
    case 97: { BlockWriter b(4); b.I32(0, 30); return b.Take(); }
    case 98: { BlockWriter b(4); b.I32(0, 3); return b.Take(); }
    // Mixed types: a float at offset 0, then integers at 4 and 8.
    case 99: { BlockWriter b(12); b.F32(0, 2.0f); b.Ints(4, {50, 50}); return b.Take(); }
    case 100: { BlockWriter b(8); b.I32(4, 30); return b.Take(); }
    case 101: { BlockWriter b(8); b.Ints(0, {0, 200}); return b.Take(); }
    case 102:
    case 103: { BlockWriter b(12); b.Ints(0, {20, 20, 1}); return b.Take(); }
    case 104: { BlockWriter b(8); b.Ints(0, {0, 100}); return b.Take(); }
    case 105: { BlockWriter b(12); b.Ints(0, {20, 20, 45}); return b.Take(); }
    case 106: {
        // Four floats fill bytes 0 to 15 and three integers 16 to 27; the last four bytes stay 0.
        BlockWriter b(32);
        b.Floats(0, {10, 10, 80, 80});
        b.Ints(16, {20, 0x00FF00FF, 100});
        return b.Take();
    }
    case 601: {
        BlockWriter b(TextEffectRecord::kSize);
        // The font starts at byte 12 and ends before 72, so the record's size must be at least 72
        // or the writer throws. The rest of the record starts as zeros.
        StoreDeviceDefaultFont(b, 12);
        return b.Take();
    }
    case 602: { BlockWriter b(4); b.I32(0, 14); return b.Take(); }
    case 610: return std::vector<uint8_t>(28, 0);
    case 612: {
        // The overlay picture, the copy of its path (an empty text when
        // none), the angle, a value no one reads, the rectangle in percent.
        BlockWriter b(44);
        // The first slot reflects whether SetOverlayPicture has loaded a picture by now. The
        // integers end at byte 16, bytes 16 to 27 stay 0, and the rectangle fills 28 to 43, the
        // end of the block.
        b.Ints(0, {m_overlayPicture ? kSet : kNull, kSet, 0, 100});
        b.Ints(28, {10, 10, 30, 30});
        return b.Take();
    }
    case 613: {
        BlockWriter b(32);
        b.Floats(0, {10, 10, 70, 15});
        b.Ints(16, {6, 0x00FF00FF, 100});
        return b.Take();
    }
    default:
        break;
    }
    // Ten ids share this block. Its first 28 bytes are laid out as for 613, with another
    // rectangle; one more value sits at offset 80 and the remainder is 0.
    if (id >= 614 && id <= 623) {
        BlockWriter b(100);
        b.Floats(0, {10, 10, 20, 20});
        b.Ints(16, {6, 0x00FF00FF, 100});
        b.I32(80, 0x00FF00FF);
        return b.Take();
    }
    return {};
}

void CVideoEffectManager::CreateDefaultEffectParams(EffectParamBlock* block, int* size, int id, int) const
{
    if (!block)
        return;
    // Cleared before the lookup, so an id without defaults leaves a null block. The size is not
    // written in that case, so callers should go by the block. Other holders of the former block
    // keep their bytes.
    block->reset();
    std::vector<uint8_t> bytes = DefaultEffectParams(id);
    if (bytes.empty())
        return;
    if (size)
        *size = static_cast<int>(bytes.size());
    *block = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
}

void CVideoEffectManager::RenderEffect(int id, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                                       const EffectParams* block) const
{
    // The id is the index into the table, so one outside it is ignored without a word.
    if (id < 0 || id >= kVideoEffectCount)
        return;
    m_renderTable[static_cast<size_t>(id)](target, pixelRect, frame, block);
}

void CVideoEffectManager::RenderEffect(int id, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                                       const std::vector<uint8_t>* block, const CString& name) const
{
    // A missing and an empty block look the same to the effect: it gets a null pointer and has to
    // bring its own values.
    if (!block || block->empty()) {
        RenderEffect(id, target, pixelRect, frame, static_cast<const EffectParams*>(nullptr));
        return;
    }
    // The wrapper lives only for this call, so an effect must not keep the pointer it is given.
    const EffectParams params(block->data(), block->size(), this, name);
    RenderEffect(id, target, pixelRect, frame, &params);
}

int CVideoEffectManager::FindSprite(const CString& name) const
{
    const int index = FindStringInArray(m_spriteNames, name, TRUE);
    // The position in the name list doubles as the index of the picture, so it is checked against
    // the pictures too. A valid index can still lead to a null picture, which callers have to
    // test.
    return index >= 0 && static_cast<size_t>(index) < m_sprites.size() ? index : -1;
}

// ----------------------------------------------------------------- loading

void CVideoEffectManager::LoadFsList(const CString& tablePath)
{
    // The table comes first because the pictures are loaded by the names it brings in.
    LoadTabTable(tablePath, m_fsColumns);
    LoadFsImages(tablePath);
}

void CVideoEffectManager::LoadFsImages(const CString& tablePath)
{
    const CString folder = GetFolderOfPath(tablePath);
    // The loop covers the whole name list and appends, so it is meant to run once per manager; a
    // second run would add pictures for the earlier names again and shift the indexes.
    for (const CString& name : m_fsNames) {
        const CString path = folder + "\\FS\\" + name + ".dat";
        // A missing or empty file gets a null entry without a decoding attempt, which keeps the
        // pictures in step with the names.
        m_fsPictures.push_back(GetFileLength(path) > 0 ? LoadDataPicture(path) : nullptr);
    }
}

CString EffectGalleryTable(const CString& programFolder) { return programFolder + "\\Datas\\Effects\\effects.dat"; }

void CVideoEffectManager::LoadEffectGallery(const CString& programFolder)
{
    // Names already present mean the gallery is loaded, so repeated calls do no work. If the table
    // yielded no names, the next call tries again.
    if (m_fsNames.IsEmpty())
        LoadFsList(EffectGalleryTable(programFolder));
}

void CVideoEffectManager::LoadTextureList(const CString& folder, const CString& tablePath)
{
    LoadTabTable(tablePath, m_textureColumns);
    LoadTextureImages(folder);
}

void CVideoEffectManager::LoadTextureImages(const CString& folder)
{
    // A picture that fails to load is stored as null, so a texture's index equals its place in the
    // file-name column.
    for (const CString& name : m_textureFiles)
        m_textures.push_back(LoadDataPicture(folder + "\\" + name + ".dat"));
}

void CVideoEffectManager::LoadSpriteImages(const CString& folder)
{
    CStringArray files;
    ListFiles(folder, "*.dat", files);
    for (const CString& file : files) {
        const CString path = folder + "\\" + file;
        // The file's title becomes the sprite's name, so "16.dat" is what FindSprite("16") finds
        // for effect 17. Name and picture are added as a pair, even when the picture is null.
        m_spriteNames.Add(GetFileTitleOfPath(path));
        m_sprites.push_back(LoadDataPicture(path));
    }
}

void CVideoEffectManager::SetOverlayPicture(const CString& path)
{
    // The path is kept even if loading fails, while the former picture is dropped in either case.
    // The default block of effect 612 then carries a null picture token.
    m_overlayPath = path;
    m_overlayPicture.reset(LoadImageFile(path));
    if (m_overlayPicture && (m_overlayPicture->GetLastStatus() != Gdiplus::Ok || m_overlayPicture->GetWidth() == 0))
        m_overlayPicture.reset();
}
