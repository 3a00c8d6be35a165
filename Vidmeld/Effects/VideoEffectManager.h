// The video effects of the zoom-and-pan keys: the render table of the 107
// effects (index = effect id), the factory of their default parameter
// blocks, and the picture lists that some effects draw from, with the
// operations that load them from the program's enciphered data files.
//
// A parameter block is a stored format (it follows its key in the
// zoom-and-pan list file): little-endian int32 fields unless a field says
// otherwise, and 4-byte slots where the block refers to a list, a picture
// or a text. A slot holds a token, 1 when the reference is set and 0 when
// it is not; renderers never read a slot as an address but take the lists
// from the manager that renders (EffectParams::Manager).
#pragma once

#include "ReUse/kvtTimeline/ProjectModel.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CDC;
class CVideoEffectManager;

// Pictures of the effect and mask lists. An entry may be null (a file that
// was missing or not a picture keeps its index).
using EffectPictureList = std::vector<std::shared_ptr<Gdiplus::Image>>;

// The table of the effect gallery's names under the program folder, its
// pictures in "FS" beside it.
CString EffectGalleryTable(const CString& programFolder);
// A new picture from an enciphered program data picture file; null when
// the file is missing, too short or not a picture.
std::shared_ptr<Gdiplus::Image> LoadDataPicture(const CString& path);

// The parameter block of one video effect as a render function reads it.
// A field that does not lie wholly inside the block reads as its fallback,
// so a short or damaged block from a file is safe to render.
class EffectParams {
public:
    EffectParams(const uint8_t* bytes, size_t size, const CVideoEffectManager* manager, CString name = CString())
        : m_bytes(bytes), m_size(bytes ? size : 0), m_manager(manager), m_name(std::move(name)) {}

    const uint8_t* Bytes() const { return m_bytes; }
    size_t Size() const { return m_size; }
    // The manager that renders: the texture, sprite and overlay lists that
    // the block's slots stand for.
    const CVideoEffectManager* Manager() const { return m_manager; }
    // The text the key keeps beside its block (the particle picture's name
    // of a particle effect); empty without one.
    const CString& Name() const { return m_name; }

    bool Has(size_t offset, size_t width) const { return offset <= m_size && width <= m_size - offset; }
    int32_t Int32(size_t offset, int32_t fallback = 0) const;
    uint32_t UInt32(size_t offset, uint32_t fallback = 0) const;
    int8_t Int8(size_t offset, int8_t fallback = 0) const;
    uint8_t UInt8(size_t offset, uint8_t fallback = 0) const;
    float Float(size_t offset, float fallback = 0) const;

private:
    const uint8_t* m_bytes;
    size_t m_size;
    const CVideoEffectManager* m_manager;
    CString m_name;
};

// A render function: changes the frame picture in place (never the
// pointer); may overwrite the pixel rectangle, which callers pass as a
// temporary. The block is null for an effect without one.
using RenderFunction = void (*)(CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame, const EffectParams* block);

constexpr int kVideoEffectCount = 107;
using RenderTable = std::array<RenderFunction, kVideoEffectCount>;

// The render functions of the program, by effect id; an effect that is not
// drawn yet has an entry that draws nothing.
const RenderTable& VideoEffectRenderTable();

class CVideoEffectManager {
public:
    CVideoEffectManager();
    // A manager dispatching to another table (tests).
    explicit CVideoEffectManager(const RenderTable& table);
    virtual ~CVideoEffectManager();
    CVideoEffectManager(const CVideoEffectManager&) = delete;
    CVideoEffectManager& operator=(const CVideoEffectManager&) = delete;

    // Replaces *block (null or the key's current block, released first) by
    // the default block of the id and sets *size to its size; an id without
    // a block gives null and leaves *size as it was. reserved is not read.
    void CreateDefaultEffectParams(EffectParamBlock* block, int* size, int id, int reserved = 0) const;
    // The default block's bytes; empty for an id without one.
    std::vector<uint8_t> DefaultEffectParams(int id) const;

    // Calls render function id (0 to 106) with the arguments; other ids
    // draw nothing.
    void RenderEffect(int id, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                      const EffectParams* block) const;
    // The same with a block as a zoom-and-pan key holds it (null or empty:
    // none), read through this manager, and the text the key keeps beside
    // it (EffectParams::Name).
    void RenderEffect(int id, CDC* target, CRect* pixelRect, Gdiplus::Bitmap** frame,
                      const std::vector<uint8_t>* block, const CString& name = CString()) const;

    // Load operations: each only appends to its picture list, so loading a
    // list twice doubles it.
    // The two-column FS table, then its pictures "<table folder>\FS\<name>.dat".
    void LoadFsList(const CString& tablePath);
    void LoadFsImages(const CString& tablePath);
    // The texture table (column 1 names the files), then the pictures
    // "<folder>\<name>.dat": texture number k is row k of the table.
    void LoadTextureList(const CString& folder, const CString& tablePath);
    void LoadTextureImages(const CString& folder);
    // Every "*.dat" picture of the folder, with its file title as its name.
    void LoadSpriteImages(const CString& folder);
    // The effect gallery's table of the program folder (EffectGalleryTable),
    // once: nothing when its names are loaded already.
    void LoadEffectGallery(const CString& programFolder);
    // The picture of an image file (not enciphered) that effect 612 refers to.
    void SetOverlayPicture(const CString& path);

    // What the renderers draw from.
    const EffectPictureList& Textures() const { return m_textures; }
    const EffectPictureList& Sprites() const { return m_sprites; }
    const CStringArray& SpriteNames() const { return m_spriteNames; }
    // The index of the sprite named so (ignoring case), or -1.
    int FindSprite(const CString& name) const;
    // The effect gallery's lists by effect id: display names, type
    // identifiers and pictures.
    const EffectPictureList& FsPictures() const { return m_fsPictures; }
    const CStringArray& FsNames() const { return m_fsNames; }
    const CStringArray& FsSecondColumn() const { return m_fsSecond; }
    const CStringArray& TextureNames() const { return m_textureFiles; }
    const std::shared_ptr<Gdiplus::Image>& OverlayPicture() const { return m_overlayPicture; }
    const CString& OverlayPicturePath() const { return m_overlayPath; }
    const RenderTable& Table() const { return m_renderTable; }

private:
    CPtrArray m_fsColumns; // m_fsNames, m_fsSecond
    EffectPictureList m_fsPictures;
    std::shared_ptr<Gdiplus::Image> m_overlayPicture;
    CString m_overlayPath;
    RenderTable m_renderTable;
    CStringArray m_fsNames;
    CStringArray m_fsSecond;
    EffectPictureList m_textures;
    CStringArray m_textureColumn0;
    CStringArray m_textureFiles;
    EffectPictureList m_sprites;
    CPtrArray m_spriteColumns; // m_reservedNames, m_spriteNames
    CStringArray m_reservedNames;
    CStringArray m_spriteNames;
    CPtrArray m_textureColumns; // m_textureColumn0, m_textureFiles
};
