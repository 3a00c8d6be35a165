// The image project file ".vmx" of the layered image document (written and
// read field by field, pointer slots as presence tokens), the texts of its
// shape layers in a file beside it, and the export of the document as a
// BMP, PNG, JPEG or GIF picture of any size.
//
// The file: 520 reserved zero bytes; the canvas block (name slot, width,
// height, reserved, background); the name as int32 length and bytes; the
// int32 layer count; per layer, top layer first: the 60-byte layer record,
// its int32 values, its name as int32 length and bytes, its style block and
// entries, and its kind data (an image's pixel format, width, height, byte
// count and rows; a shape's 568-byte record and points; a text's 428-byte
// record and text as int32 length and bytes). All numbers little-endian.
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"

#include "Platform/Kernel/WinFile.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/ProjectFileIO.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kReservedBytes = 520;
constexpr size_t kLayerRecordBytes = 60;
constexpr size_t kStyleBlockBytes = 12;
// Offsets of the callout record's point list.
constexpr size_t kPointCountOffset = 176;
constexpr size_t kPointSlotOffset = 180;

uint32_t Token(bool present) { return present ? 1u : 0u; }

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Writes a file in order through one handle: small pieces gathered in a
// buffer, large ones (pixel rows) straight from where they lie. Any write
// that falls short makes Finish report failure.
class ProjectFileOut {
public:
    explicit ProjectFileOut(LPCSTR path)
        : m_file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        m_ok = m_file != INVALID_HANDLE_VALUE;
    }
    ~ProjectFileOut()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    ProjectFileOut(const ProjectFileOut&) = delete;
    ProjectFileOut& operator=(const ProjectFileOut&) = delete;

    void Write(const void* data, size_t count)
    {
        if (count >= kBufferSize) {
            Flush();
            WriteThrough(data, count);
            return;
        }
        if (m_buffer.size() + count > kBufferSize)
            Flush();
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    }
    void WriteU32(uint32_t value)
    {
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        Write(bytes, sizeof bytes);
    }
    void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
    void WriteZeros(size_t count) { m_buffer.resize(m_buffer.size() + count, 0); }
    // A length-prefixed text (length 0 for none).
    void WriteText(const char* text)
    {
        const size_t length = text ? std::strlen(text) : 0;
        WriteI32(static_cast<int32_t>(length));
        Write(text, length);
    }

    bool Finish()
    {
        Flush();
        if (m_file != INVALID_HANDLE_VALUE && !CloseHandle(m_file))
            m_ok = false;
        m_file = INVALID_HANDLE_VALUE;
        return m_ok;
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    void Flush()
    {
        WriteThrough(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
    void WriteThrough(const void* data, size_t count)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (m_ok && count > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(m_file, bytes, chunk, &written, nullptr) || written != chunk)
                m_ok = false;
            bytes += written;
            count -= written;
        }
    }

    HANDLE m_file;
    bool m_ok = false;
    std::vector<uint8_t> m_buffer;
};

// Reads a file in order through one handle: small pieces from a buffer,
// large ones straight into their place. Every read is checked against what
// is left of the file first, so a count read from the file is never trusted
// beyond the file's own size.
class ProjectFileIn {
public:
    explicit ProjectFileIn(LPCSTR path)
        : m_file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        LARGE_INTEGER size{};
        if (m_file != INVALID_HANDLE_VALUE && GetFileSizeEx(m_file, &size) && size.QuadPart > 0)
            m_size = static_cast<uint64_t>(size.QuadPart);
    }
    ~ProjectFileIn()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    ProjectFileIn(const ProjectFileIn&) = delete;
    ProjectFileIn& operator=(const ProjectFileIn&) = delete;

    uint64_t Size() const { return m_size; }
    uint64_t Remaining() const { return m_size - m_position; }

    bool Read(void* target, uint64_t count)
    {
        if (count > Remaining())
            return false;
        auto* bytes = static_cast<uint8_t*>(target);
        const size_t buffered = std::min<size_t>(m_end - m_next, static_cast<size_t>(count));
        if (buffered > 0)
            std::memcpy(bytes, m_buffer.data() + m_next, buffered);
        m_next += buffered;
        m_position += buffered;
        bytes += buffered;
        count -= buffered;
        if (count == 0)
            return true;
        if (count >= kBufferSize)
            return ReadThrough(bytes, count);
        if (!Fill())
            return false;
        return Read(bytes, count);
    }
    bool Skip(uint64_t count)
    {
        uint8_t scratch[256];
        while (count > 0) {
            const uint64_t step = std::min<uint64_t>(count, sizeof scratch);
            if (!Read(scratch, step))
                return false;
            count -= step;
        }
        return true;
    }
    bool ReadU32(uint32_t& value)
    {
        uint8_t b[4];
        if (!Read(b, sizeof b))
            return false;
        value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool ReadI32(int32_t& value)
    {
        uint32_t bits;
        if (!ReadU32(bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool ReadF32(float& value)
    {
        uint32_t bits;
        if (!ReadU32(bits))
            return false;
        value = BitsFloat(bits);
        return true;
    }
    // A length-prefixed text: none for length 0; false for a negative length
    // or one longer than the rest of the file.
    bool ReadText(std::vector<char>& text)
    {
        int32_t length;
        if (!ReadI32(length) || length < 0 || uint64_t(length) > Remaining())
            return false;
        text.assign(static_cast<size_t>(length) + 1, '\0');
        return Read(text.data(), static_cast<size_t>(length));
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    bool Fill()
    {
        // No larger than the file, so that a small file takes little memory.
        m_buffer.resize(static_cast<size_t>(std::min<uint64_t>(kBufferSize, m_size)));
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(m_buffer.size(), Remaining()));
        DWORD got = 0;
        if (!ReadFile(m_file, m_buffer.data(), wanted, &got, nullptr) || got != wanted)
            return false;
        m_next = 0;
        m_end = got;
        return true;
    }
    bool ReadThrough(uint8_t* target, uint64_t count)
    {
        while (count > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(count, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(m_file, target, chunk, &got, nullptr) || got != chunk)
                return false;
            target += got;
            count -= got;
            m_position += got;
        }
        return true;
    }

    HANDLE m_file;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    std::vector<uint8_t> m_buffer;
    size_t m_next = 0;
    size_t m_end = 0;
};

// ---------------------------------------------------------------- writing

// What of a layer's kind data the file can hold: a picture with pixels, a
// shape or a text record.
bool HasWritableData(const ImageLayer& layer)
{
    if (!layer.pData)
        return false;
    if (layer.nKind == 0) {
        auto* picture = static_cast<Gdiplus::Bitmap*>(layer.pData);
        return picture->GetWidth() > 0 && picture->GetHeight() > 0;
    }
    return layer.nKind == 1 || layer.nKind == 2;
}

bool HasValues(const ImageLayer& layer) { return layer.pValues && layer.nValueCount > 0; }

void WriteLayerRecord(ProjectFileOut& out, const ImageLayer& layer)
{
    out.WriteI32(layer.nKind);
    out.WriteI32(layer.nToolId);
    out.WriteU32(Token(layer.pszName != nullptr));
    out.WriteU32(Token(HasWritableData(layer)));
    out.WriteI32(layer.nDataSize);
    for (float value : layer.rcPos)
        out.WriteU32(FloatBits(value));
    out.WriteI32(layer.reserved);
    out.WriteU32(Token(HasValues(layer)));
    out.WriteI32(HasValues(layer) ? layer.nValueCount : 0);
    out.WriteI32(layer.nAngle);
    out.WriteI32(layer.bVisible);
    out.WriteU32(Token(layer.pStyle != nullptr));
}

// False for an entry whose type gives no size.
bool WriteStyle(ProjectFileOut& out, const LayerStyleBlock& style)
{
    const int32_t count = style.entries ? std::max(style.count, 0) : 0;
    out.WriteI32(style.reserved);
    out.WriteU32(Token(count > 0));
    out.WriteI32(count);
    for (int32_t i = 0; i < count; ++i) {
        const int size = LayerStyleEntrySize(LayerStyleEntryType(style.entries[i]));
        if (size == 0)
            return false;
        out.Write(style.entries[i]->bytes, static_cast<size_t>(size));
    }
    return true;
}

// The rows as they lie, in the picture's own format (an indexed picture as
// 32bppARGB: the file holds no palette).
bool WritePicture(ProjectFileOut& out, Gdiplus::Bitmap& picture)
{
    Gdiplus::PixelFormat format = picture.GetPixelFormat();
    if (Gdiplus::IsIndexedPixelFormat(format))
        format = PixelFormat32bppARGB;
    const INT width = static_cast<INT>(picture.GetWidth()), height = static_cast<INT>(picture.GetHeight());
    const Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData rows{};
    if (picture.LockBits(&whole, Gdiplus::ImageLockModeRead, format, &rows) != Gdiplus::Ok)
        return false;
    const size_t stride = static_cast<size_t>(std::abs(rows.Stride));
    const uint64_t bytes = uint64_t(stride) * static_cast<uint64_t>(height);
    const bool fits = bytes <= 0x7FFFFFFF;
    if (fits) {
        out.WriteI32(static_cast<int32_t>(format));
        out.WriteI32(width);
        out.WriteI32(height);
        out.WriteI32(static_cast<int32_t>(bytes));
        const auto* first = static_cast<const uint8_t*>(rows.Scan0);
        if (rows.Stride > 0) {
            out.Write(first, static_cast<size_t>(bytes));
        } else {
            for (INT y = 0; y < height; ++y)
                out.Write(first + ptrdiff_t(y) * rows.Stride, stride);
        }
    }
    picture.UnlockBits(&rows);
    return fits;
}

// The callout record with its slots telling which of its texts and points
// the item holds, and its lengths and count those of the item.
CalloutRecord ShapeRecordForFile(const CalloutItem& shape)
{
    CalloutRecord record = shape.record;
    record.SetNameToken(Token(!shape.name.IsEmpty()));
    record.SetTextLength(shape.text.GetLength());
    record.SetTextToken(Token(!shape.text.IsEmpty()));
    record.SetI32<kPointCountOffset>(static_cast<int32_t>(shape.points.size()));
    record.SetU32<kPointSlotOffset>(Token(!shape.points.empty()));
    record.SetPicturePathToken(Token(!shape.picturePath.IsEmpty()));
    record.SetSvgLength(shape.svgPath.GetLength());
    record.SetSvgToken(Token(!shape.svgPath.IsEmpty()));
    return record;
}

TextEffectRecord TextRecordForFile(const TextEffectItem& text)
{
    TextEffectRecord record = text.record;
    record.SetTextToken(Token(!text.text.IsEmpty()));
    record.SetU32<8>(Token(text.texture != nullptr));
    record.SetU32<272>(Token(text.picture != nullptr));
    record.SetU32<416>(Token(text.motion != nullptr));
    record.SetU32<420>(Token(text.style != nullptr));
    return record;
}

bool WriteLayer(ProjectFileOut& out, const ImageLayer& layer)
{
    WriteLayerRecord(out, layer);
    if (HasValues(layer))
        for (int32_t i = 0; i < layer.nValueCount; ++i)
            out.WriteI32(layer.pValues[i]);
    out.WriteText(layer.pszName);
    if (layer.pStyle && !WriteStyle(out, *layer.pStyle))
        return false;
    if (!HasWritableData(layer))
        return true;
    if (layer.nKind == 0)
        return WritePicture(out, *static_cast<Gdiplus::Bitmap*>(layer.pData));
    if (layer.nKind == 1) {
        const auto& shape = *static_cast<const CalloutItem*>(layer.pData);
        out.Write(ShapeRecordForFile(shape).Bytes(), CalloutRecord::kSize);
        for (const POINT& point : shape.points) {
            out.WriteI32(point.x);
            out.WriteI32(point.y);
        }
        return true;
    }
    const auto& text = *static_cast<const TextEffectItem*>(layer.pData);
    out.Write(TextRecordForFile(text).Bytes(), TextEffectRecord::kSize);
    out.WriteText(text.text);
    return true;
}

bool WriteProjectFile(const CVidmeldProjMan& document, LPCSTR path)
{
    ProjectFileOut out(path);
    out.WriteZeros(kReservedBytes);
    out.WriteU32(Token(document.m_pszName != nullptr));
    out.WriteI32(document.m_nWidth);
    out.WriteI32(document.m_nHeight);
    out.WriteI32(document.m_nReserved);
    out.WriteU32(document.m_crBackground);
    out.WriteText(document.m_pszName);
    out.WriteI32(static_cast<int32_t>(document.LayerCount()));
    for (int i = 0; i < document.LayerCount(); ++i)
        if (!WriteLayer(out, *document.GetLayer(i)))
            return false;
    return out.Finish();
}

// The shape layers' callouts, in layer order.
std::vector<CalloutItem> ShapeItems(const CVidmeldProjMan& document)
{
    std::vector<CalloutItem> shapes;
    for (int i = 0; i < document.LayerCount(); ++i) {
        const ImageLayer* layer = document.GetLayer(i);
        if (layer->nKind == 1 && layer->pData)
            shapes.push_back(*static_cast<const CalloutItem*>(layer->pData));
    }
    return shapes;
}

// The side file follows the document: written when it has shape layers,
// removed when it has none (so that no older texts attach to other shapes).
FileReplacement ShapeTextsReplacement(const CVidmeldProjMan& document, const CString& path)
{
    const std::vector<CalloutItem> shapes = ShapeItems(document);
    if (shapes.empty())
        return {path, nullptr};
    return {path, ProjectFileWriter(WriteCalloutTexts(shapes))};
}

// ---------------------------------------------------------------- reading

std::unique_ptr<ImageLayer, void (*)(ImageLayer*)> NewLayer()
{
    return {new ImageLayer(), [](ImageLayer* layer) {
                CVidmeldProjMan::FreeLayer(layer);
                delete layer;
            }};
}

char* HeapText(const std::vector<char>& text)
{
    if (text.size() <= 1)
        return nullptr;
    char* copy = new char[text.size()];
    std::memcpy(copy, text.data(), text.size());
    return copy;
}

struct LayerSlots {
    uint32_t name = 0, data = 0, values = 0, style = 0;
};

bool ReadLayerRecord(ProjectFileIn& in, ImageLayer& layer, LayerSlots& slots)
{
    uint32_t reserved;
    if (!in.ReadI32(layer.nKind) || !in.ReadI32(layer.nToolId) || !in.ReadU32(slots.name) ||
        !in.ReadU32(slots.data) || !in.ReadI32(layer.nDataSize))
        return false;
    for (float& value : layer.rcPos)
        if (!in.ReadF32(value))
            return false;
    if (!in.ReadU32(reserved) || !in.ReadU32(slots.values) || !in.ReadI32(layer.nValueCount) ||
        !in.ReadI32(layer.nAngle) || !in.ReadI32(layer.bVisible) || !in.ReadU32(slots.style))
        return false;
    layer.reserved = static_cast<int32_t>(reserved);
    return true;
}

bool ReadStyle(ProjectFileIn& in, ImageLayer& layer)
{
    auto style = std::make_unique<LayerStyleBlock>();
    uint32_t slot;
    int32_t count;
    if (!in.ReadI32(style->reserved) || !in.ReadU32(slot) || !in.ReadI32(count) || count < 0 ||
        uint64_t(count) * 12 > in.Remaining())
        return false;
    layer.pStyle = style.release(); // freed with the layer from here on
    if (count == 0)
        return true;
    layer.pStyle->entries = new LayerStyleEntry*[count];
    for (int32_t i = 0; i < count; ++i) {
        uint8_t head[4];
        if (!in.Read(head, sizeof head))
            return false;
        const int size = LayerStyleEntrySize(LayerStyleEntryType(head));
        if (size == 0)
            return false;
        auto* entry = new LayerStyleEntry();
        std::memcpy(entry->bytes, head, sizeof head);
        layer.pStyle->entries[i] = entry;
        layer.pStyle->count = i + 1;
        if (!in.Read(entry->bytes + sizeof head, static_cast<size_t>(size) - sizeof head))
            return false;
    }
    return true;
}

// A picture's rows into a new 32bppARGB bitmap. The sides must be ones a
// picture can have, the byte count whole rows of at least the row's bytes,
// the format a non-indexed one a bitmap can hold.
Gdiplus::Bitmap* ReadPicture(ProjectFileIn& in)
{
    int32_t format, width, height, bytes;
    if (!in.ReadI32(format) || !in.ReadI32(width) || !in.ReadI32(height) || !in.ReadI32(bytes))
        return nullptr;
    const Gdiplus::PixelFormat pixelFormat = static_cast<Gdiplus::PixelFormat>(format);
    const UINT bits = Gdiplus::GetPixelFormatSize(pixelFormat);
    if (width < 1 || height < 1 || bytes < 1 || uint64_t(bytes) > in.Remaining() || bytes % height != 0 ||
        bits == 0 || Gdiplus::IsIndexedPixelFormat(pixelFormat))
        return nullptr;
    const size_t stride = static_cast<size_t>(bytes / height);
    if (stride < (uint64_t(width) * bits + 7) / 8)
        return nullptr;
    // The picture in the file's own format (its sides and format checked by
    // the bitmap before it takes memory), then as 32bppARGB.
    auto stored = std::make_unique<Gdiplus::Bitmap>(width, height, pixelFormat);
    if (stored->GetLastStatus() != Gdiplus::Ok || stored->GetWidth() != UINT(width))
        return nullptr;
    const Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData rows{};
    if (stored->LockBits(&whole, Gdiplus::ImageLockModeWrite, pixelFormat, &rows) != Gdiplus::Ok)
        return nullptr;
    auto* first = static_cast<uint8_t*>(rows.Scan0);
    bool read = true;
    if (rows.Stride > 0 && size_t(rows.Stride) == stride) {
        read = in.Read(first, static_cast<size_t>(bytes));
    } else {
        const size_t kept = std::min<size_t>(stride, size_t(std::abs(rows.Stride)));
        for (int32_t y = 0; y < height && read; ++y)
            read = in.Read(first + ptrdiff_t(y) * rows.Stride, kept) && in.Skip(stride - kept);
    }
    stored->UnlockBits(&rows);
    if (!read)
        return nullptr;
    if (pixelFormat == PixelFormat32bppARGB)
        return stored.release();
    return stored->Clone(0, 0, width, height, PixelFormat32bppARGB);
}

CalloutItem* ReadShape(ProjectFileIn& in)
{
    auto shape = std::make_unique<CalloutItem>();
    if (!in.Read(shape->record.Bytes(), CalloutRecord::kSize))
        return nullptr;
    CalloutRecord& record = shape->record;
    if (record.U32<kPointSlotOffset>() != 0) {
        const int32_t count = record.I32<kPointCountOffset>();
        if (count < 0 || uint64_t(count) * 8 > in.Remaining())
            return nullptr;
        shape->points.resize(static_cast<size_t>(count));
        for (POINT& point : shape->points)
            if (!in.ReadI32(point.x) || !in.ReadI32(point.y))
                return nullptr;
    }
    // The texts are not in the file: their slots stay empty until they come back.
    record.SetNameToken(0);
    record.SetTextToken(0);
    record.SetU32<kPointSlotOffset>(Token(!shape->points.empty()));
    record.SetPicturePathToken(0);
    record.SetSvgToken(0);
    return shape.release();
}

TextEffectItem* ReadTextItem(ProjectFileIn& in)
{
    auto text = std::make_unique<TextEffectItem>();
    std::vector<char> characters;
    if (!in.Read(text->record.Bytes(), TextEffectRecord::kSize) || !in.ReadText(characters))
        return nullptr;
    text->text = characters.data();
    TextEffectRecord& record = text->record;
    // Texture, picture, motion and style are not in the file.
    record.SetTextToken(Token(!text->text.IsEmpty()));
    record.SetU32<8>(0);
    record.SetU32<272>(0);
    record.SetU32<416>(0);
    record.SetU32<420>(0);
    return text.release();
}

// One layer entry; null when the file ends or is damaged inside it.
ImageLayer* ReadLayer(ProjectFileIn& in)
{
    auto layer = NewLayer();
    LayerSlots slots;
    if (!ReadLayerRecord(in, *layer, slots))
        return nullptr;
    if (layer->nValueCount > 0) {
        if (uint64_t(layer->nValueCount) * 4 > in.Remaining())
            return nullptr;
        layer->pValues = new int32_t[layer->nValueCount];
        for (int32_t i = 0; i < layer->nValueCount; ++i)
            if (!in.ReadI32(layer->pValues[i]))
                return nullptr;
    }
    std::vector<char> name;
    if (!in.ReadText(name))
        return nullptr;
    layer->pszName = HeapText(name);
    if (slots.style != 0 && !ReadStyle(in, *layer))
        return nullptr;
    if (slots.data != 0) {
        if (layer->nKind == 0)
            layer->pData = ReadPicture(in);
        else if (layer->nKind == 1)
            layer->pData = ReadShape(in);
        else if (layer->nKind == 2)
            layer->pData = ReadTextItem(in);
        if (!layer->pData)
            return nullptr;
    }
    return layer.release();
}

} // namespace

CString CVidmeldProjMan::ShapeTextsPath(const CString& projectPath)
{
    const int dot = projectPath.ReverseFind('.');
    const int separator = std::max(projectPath.ReverseFind('\\'), projectPath.ReverseFind('/'));
    return (dot > separator ? projectPath.Left(dot) : projectPath) + ".vmxt";
}

int CVidmeldProjMan::SaveProject(LPCSTR path)
{
    if (!path || !*path)
        return -1;
    // The project and its shape texts are replaced together, the project
    // last: a save that fails anywhere leaves the previous pair.
    const std::vector<FileReplacement> files = {
        ShapeTextsReplacement(*this, ShapeTextsPath(path)),
        {path, [this](LPCSTR temporary) { return BOOL(WriteProjectFile(*this, temporary)); }}};
    return RewriteFilesTogether(files) ? 0 : -1;
}

int CVidmeldProjMan::LoadProject(LPCSTR path)
{
    if (!path || !*path)
        return -1;
    ProjectFileIn in(path);
    if (in.Size() <= kReservedBytes)
        return -1;
    int result = 0;
    uint32_t nameSlot, background;
    int32_t width, height, reserved, layerCount;
    std::vector<char> name;
    if (!in.Skip(kReservedBytes) || !in.ReadU32(nameSlot) || !in.ReadI32(width) || !in.ReadI32(height) ||
        !in.ReadI32(reserved) || !in.ReadU32(background))
        return -1;
    // A canvas has sides of at least one pixel.
    if (width < 1 || height < 1)
        return -1;
    m_nWidth = width;
    m_nHeight = height;
    m_nReserved = reserved;
    m_crBackground = background;
    if (!in.ReadText(name))
        return -1;
    delete[] m_pszName;
    m_pszName = HeapText(name);
    if (!in.ReadI32(layerCount) || layerCount < 0)
        return -1;
    for (int32_t i = 0; i < layerCount; ++i) {
        ImageLayer* layer = ReadLayer(in);
        if (!layer) {
            result = -1;
            break;
        }
        LayerChanged(layer);
        m_arrLayers.Add(layer);
    }

    // The shape layers regain their texts from the file beside the project,
    // else their path data from the shape library by kind.
    AttachShapeLibrary();
    std::vector<CalloutItem*> shapes;
    for (int i = 0; i < LayerCount(); ++i)
        if (GetLayer(i)->nKind == 1 && GetLayer(i)->pData)
            shapes.push_back(static_cast<CalloutItem*>(GetLayer(i)->pData));
    FileImage texts;
    if (!shapes.empty() && ReadProjectFile(ShapeTextsPath(path), texts)) {
        std::vector<CalloutItem> found;
        for (const CalloutItem* shape : shapes)
            found.push_back(*shape);
        ReadCalloutTexts(texts.data(), texts.size(), found, 0);
        for (size_t i = 0; i < shapes.size(); ++i) {
            shapes[i]->SetName(found[i].name);
            shapes[i]->SetText(found[i].text);
            shapes[i]->SetPicturePath(found[i].picturePath);
            shapes[i]->SetSvgPath(found[i].svgPath);
        }
    }
    for (CalloutItem* shape : shapes) {
        if (!shape->svgPath.IsEmpty() || !m_pShapeKindIds || !m_pShapePaths)
            continue;
        const CString kind = shape->record.KindIdentifier();
        for (INT_PTR k = 0; k < m_pShapeKindIds->GetSize() && k < m_pShapePaths->GetSize(); ++k)
            if (m_pShapeKindIds->GetAt(k).Left(36) == kind) {
                shape->SetSvgPath(m_pShapePaths->GetAt(k));
                break;
            }
    }
    return result;
}

int CVidmeldProjMan::ExportImage(LPCSTR path, int imageType, int width, int height)
{
    static const char* const kMimeTypes[] = {"image/bmp", "image/png", "image/jpg", "image/gif"};
    if (!path || !*path || imageType < 0 || imageType > 3 || width < 1 || height < 1)
        return -1;
    // The bitmap refuses sides beyond what a picture can have.
    Gdiplus::Bitmap picture(width, height, PixelFormat32bppARGB);
    if (picture.GetLastStatus() != Gdiplus::Ok || picture.GetWidth() != UINT(width))
        return -1;
    DrawLayers(nullptr, &picture, 0, 0, 0,
               Gdiplus::RectF(0, 0, static_cast<float>(width), static_cast<float>(height)), -1, 0);
    const char* mimeType = kMimeTypes[imageType];
    const BOOL saved = RewriteFileSafely(
        path, FALSE, [&](LPCSTR temporary) { return SaveImageFile(&picture, mimeType, CString(temporary)); });
    return saved ? 0 : -1;
}
