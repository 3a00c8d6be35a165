// Resource file layout (all integers little-endian):
//
//   file    = "VMRS" u16 version (1) u16 reserved (0) u32 entryCount entry*
//   entry   = id type, id name, u16 language, u32 dataSize, dataSize bytes
//   id      = u8 0, u16 number | u8 1, text
//   text    = u16 byteCount, UTF-8 bytes
//
// Typed entry data:
//   dialog  = u32 style, u32 exStyle, i16 x y cx cy, text caption,
//             text className, text fontFace, u16 pointSize, u16 itemCount,
//             item*
//   item    = text className, text text, u16 id, u32 style, u32 exStyle,
//             i16 x y cx cy
//   menu    = u16 count, menuitem*
//   menuitem= u32 flags, u32 id, text, and when flags has MF_POPUP: u16 count,
//             menuitem*
//   strings = 16 texts (an empty text is a missing string)
// Anything after the last entry, or after the end of a typed entry, is a
// damaged file.
#include "Platform/Resource/ResourceFormat.h"

#include <cctype>
#include <cstring>

namespace res {

namespace {

// An array of characters and not a string literal, so sizeof is exactly 4 and no terminator gets
// compared or skipped.
constexpr char kSignature[4] = {'V', 'M', 'R', 'S'};
constexpr WORD kVersion = 1;
// Decides in both WriteMenuItems and ReadMenuItems whether a child list follows an item, so the
// two must keep testing the same bit.
constexpr UINT kPopupFlag = 0x00000010; // MF_POPUP
// Nesting is controlled by the file and ReadMenuItems recurses, so without a limit damaged data
// could exhaust the stack.
constexpr int kMaxMenuDepth = 32;

// Builds a file or a typed entry by appending fields to one byte vector. Values are split by
// shifting, low byte first, so the result does not depend on the byte order of the machine: 0x1234
// becomes 34 12.
class Writer {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void Text(const std::string& text)
    {
        // The count field has 16 bits. Longer text is cut so that count and bytes agree; an uncut
        // text of 65536 bytes would be announced as 0 and the reader would lose its place.
        size_t length = text.size() > 0xFFFF ? 0xFFFF : text.size();
        U16(static_cast<uint16_t>(length));
        m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // Writes no length of its own, so the caller has to write the size first.
    void Raw(const Bytes& data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void Id(const ResourceId& id)
    {
        if (id.numeric) {
            U8(0);
            U16(id.number);
        } else {
            U8(1);
            Text(id.text);
        }
    }
    // Moves the buffer out, so this is the last call on a Writer.
    Bytes Take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// Reads with a bounds check on every field; the first failure sticks and
// names what was being read and at which offset.
class Reader {
public:
    // Keeps only the pointer, so the bytes must outlive the Reader. After a failure the reads
    // return zero or empty values without moving on, which lets callers read a run of fields and
    // test Ok() once.
    Reader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size) {}

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    size_t Offset() const { return m_offset; }
    // Cannot wrap below zero, because the offset only advances after Need() has found enough
    // bytes.
    size_t Left() const { return m_size - m_offset; }
    // Keeps the first message, since later failures only follow from it. The offset counts from
    // where this Reader starts: in ParseResourceFile that is just after the signature, in a typed
    // entry the start of its data.
    void Fail(const std::string& what)
    {
        if (m_error.empty())
            m_error = what + " at byte " + std::to_string(m_offset);
    }

    uint8_t U8(const char* what) { return static_cast<uint8_t>(Take(1, what)); }
    uint16_t U16(const char* what) { return static_cast<uint16_t>(Take(2, what)); }
    uint32_t U32(const char* what) { return static_cast<uint32_t>(Take(4, what)); }
    // Reads the same 16 bits and turns them back into a signed value, so 0xFFFF becomes -1.
    int16_t I16(const char* what) { return static_cast<int16_t>(U16(what)); }
    std::string Text(const char* what)
    {
        uint16_t length = U16(what);
        // Also catches a failed length read: length is then 0, but Need() refuses because the
        // Reader is no longer Ok.
        if (!Need(length, what))
            return {};
        std::string text(reinterpret_cast<const char*>(m_bytes + m_offset), length);
        m_offset += length;
        return text;
    }
    Bytes Raw(size_t length, const char* what)
    {
        if (!Need(length, what))
            return {};
        Bytes data(m_bytes + m_offset, m_bytes + m_offset + length);
        m_offset += length;
        return data;
    }
    ResourceId Id(const char* what)
    {
        uint8_t kind = U8(what);
        if (!Ok())
            return {};
        if (kind == 0)
            return ResourceId::Number(U16(what));
        if (kind == 1) {
            std::string text = Text(what);
            // Text() also returns an empty string when it fails; the call to Fail() then changes
            // nothing, because the first error sticks.
            if (text.empty())
                Fail(std::string("empty ") + what);
            // Goes through ResourceId::Text, so a stored name such as "#12" comes back as the
            // number 12, and other names in upper case.
            return ResourceId::Text(text);
        }
        Fail(std::string("unknown kind of ") + what);
        return {};
    }
    void ExpectEnd(const char* what)
    {
        if (Ok() && Left() != 0)
            Fail(std::to_string(Left()) + " stray bytes after " + what);
    }

private:
    bool Need(size_t length, const char* what)
    {
        if (!Ok())
            return false;
        // Compares with what is left instead of adding to the offset, so a huge length from the
        // file cannot overflow the sum.
        if (length > Left()) {
            Fail(std::string(what) + " needs " + std::to_string(length) + " bytes but " +
                 std::to_string(Left()) + " are left");
            return false;
        }
        return true;
    }
    // Puts the bytes together low byte first: 34 12 gives 0x34 | 0x12 << 8 = 0x1234. The length
    // must not exceed 4, or the shift would leave the 32-bit value.
    uint32_t Take(size_t length, const char* what)
    {
        if (!Need(length, what))
            return 0;
        uint32_t value = 0;
        for (size_t i = 0; i < length; ++i)
            value |= static_cast<uint32_t>(m_bytes[m_offset + i]) << (8 * i);
        m_offset += length;
        return value;
    }

    const uint8_t* m_bytes;
    size_t m_size;
    size_t m_offset = 0;
    std::string m_error;
};

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Writes depth first: the children of a popup come directly after its text and before its next
// sibling. Children of an item without the popup flag are not written, as the reader would not
// expect them.
void WriteMenuItems(Writer& w, const std::vector<MenuItemTemplate>& items)
{
    w.U16(static_cast<uint16_t>(items.size()));
    for (const MenuItemTemplate& item : items) {
        w.U32(item.flags);
        w.U32(item.id);
        w.Text(item.text);
        if (item.flags & kPopupFlag)
            WriteMenuItems(w, item.items);
    }
}

// Counterpart of WriteMenuItems, one level per call. A failure at any depth sticks in the Reader
// and ends the loops of all outer levels; items read so far stay in the vector, and DecodeMenu
// drops them.
void ReadMenuItems(Reader& r, std::vector<MenuItemTemplate>& items, int depth)
{
    if (depth > kMaxMenuDepth) {
        r.Fail("menu nested too deep");
        return;
    }
    uint16_t count = r.U16("menu item count");
    // Testing Ok() stops at the first short read, so a wrong count does not add up to 65535 empty
    // items.
    for (uint16_t i = 0; i < count && r.Ok(); ++i) {
        MenuItemTemplate item;
        item.flags = r.U32("menu item flags");
        item.id = r.U32("menu item id");
        item.text = r.Text("menu item text");
        if (item.flags & kPopupFlag)
            ReadMenuItems(r, item.items, depth + 1);
        items.push_back(std::move(item));
    }
}

std::string EntryName(size_t index, const ResourceEntry& entry)
{
    return "entry " + std::to_string(index) + " (type " + entry.type.Key() + ", name " + entry.name.Key() + ")";
}

} // namespace

ResourceId ResourceId::Number(WORD number)
{
    ResourceId id;
    id.numeric = true;
    id.number = number;
    return id;
}

// Brings a name into the one form used for comparing. A # with one to five digits becomes a number
// if it fits 16 bits, so "#12" equals Number(12) while "#70000" stays text. Other names are put in
// upper case, so names differing only in the case of letters give the same id.
ResourceId ResourceId::Text(const std::string& text)
{
    // At most six characters means at most five digits, so stoul cannot overflow, and the digit
    // check keeps it from throwing.
    if (text.size() > 1 && text.size() <= 6 && text[0] == '#' &&
        text.find_first_not_of("0123456789", 1) == std::string::npos) {
        unsigned long value = std::stoul(text.substr(1));
        if (value <= 0xFFFF)
            return Number(static_cast<WORD>(value));
    }
    ResourceId id;
    id.numeric = false;
    id.text = Upper(text);
    return id;
}

// Follows the Windows convention that a resource name may be a small number cast to a pointer.
// Such a value must be recognised before anything reads through it. Null gives no id, so number 0
// cannot come from here.
std::optional<ResourceId> ResourceId::FromArgument(LPCSTR argument)
{
    if (!argument)
        return std::nullopt;
    auto value = reinterpret_cast<uintptr_t>(argument);
    if ((value >> 16) == 0)
        return Number(static_cast<WORD>(value));
    return Text(argument);
}

// A text id made by ResourceId::Text cannot share a key with a number, because texts such as "#12"
// have already become numbers there.
std::string ResourceId::Key() const { return numeric ? "#" + std::to_string(number) : text; }

// Looks at the signature alone; the size is tested first so that memcmp stays within the bytes.
// Version and content are left to ParseResourceFile.
bool LooksLikeResourceFile(const uint8_t* bytes, size_t size)
{
    return bytes && size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

Bytes WriteResourceFile(const ResourceFile& file)
{
    Writer w;
    for (char c : kSignature)
        w.U8(static_cast<uint8_t>(c));
    w.U16(kVersion);
    w.U16(0);
    w.U32(static_cast<uint32_t>(file.entries.size()));
    for (const ResourceEntry& entry : file.entries) {
        w.Id(entry.type);
        w.Id(entry.name);
        w.U16(entry.language);
        // The size goes in front of the raw bytes, so a reader can take an entry whole without
        // knowing its type. The data is written as given; the typed checks happen on reading.
        w.U32(static_cast<uint32_t>(entry.data.size()));
        w.Raw(entry.data);
    }
    return w.Take();
}

// Decodes dialogs, menus and string blocks into temporaries just to see whether they are well
// formed. Entries of other numeric types, or with a text as type, pass as plain bytes. The result
// rests on problem being empty, so it is cleared first, and the decoders fill it only when they
// fail.
bool CheckEntryData(const ResourceEntry& entry, std::string& problem)
{
    problem.clear();
    if (entry.type.numeric && entry.type.number == kTypeDialog) {
        DialogTemplate dialog;
        DecodeDialog(entry.data, dialog, problem);
    } else if (entry.type.numeric && entry.type.number == kTypeMenu) {
        MenuTemplate menu;
        DecodeMenu(entry.data, menu, problem);
    } else if (entry.type.numeric && entry.type.number == kTypeString) {
        std::vector<std::string> strings;
        DecodeStringBlock(entry.data, strings, problem);
    }
    return problem.empty();
}

// Collects the entries in a local file and moves it to out at the very end, so a failure leaves
// out unchanged and only sets error.
bool ParseResourceFile(const uint8_t* bytes, size_t size, ResourceFile& out, std::string& error)
{
    if (!LooksLikeResourceFile(bytes, size)) {
        error = "not a resource file (no \"VMRS\" signature)";
        return false;
    }
    Reader r(bytes + sizeof kSignature, size - sizeof kSignature);
    uint16_t version = r.U16("version");
    r.U16("reserved field");
    uint32_t count = r.U32("entry count");
    // Tested only if the header could be read, so a file that ends too early is reported as
    // damaged and not as having version 0.
    if (r.Ok() && version != kVersion) {
        error = "resource file version " + std::to_string(version) + " is not supported";
        return false;
    }
    ResourceFile file;
    // The count is only a limit for the loop and reserves no memory, so an absurd value ends at
    // the first read past the end.
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        ResourceEntry entry;
        entry.type = r.Id("entry type");
        entry.name = r.Id("entry name");
        entry.language = r.U16("entry language");
        uint32_t length = r.U32("entry data size");
        entry.data = r.Raw(length, "entry data");
        // Leaves before the typed check, which would otherwise judge a half-read entry and hide
        // the real error.
        if (!r.Ok())
            break;
        std::string problem;
        if (!CheckEntryData(entry, problem)) {
            error = EntryName(i, entry) + ": " + problem;
            return false;
        }
        file.entries.push_back(std::move(entry));
    }
    r.ExpectEnd("the last entry");
    if (!r.Ok()) {
        error = "damaged resource file: " + r.Error();
        return false;
    }
    out = std::move(file);
    return true;
}

// The order of the fields is the format and has to match DecodeDialog step by step. The id is not
// part of the data.
Bytes EncodeDialog(const DialogTemplate& dialog)
{
    Writer w;
    w.U32(dialog.style);
    w.U32(dialog.exStyle);
    w.I16(dialog.x);
    w.I16(dialog.y);
    w.I16(dialog.cx);
    w.I16(dialog.cy);
    w.Text(dialog.caption);
    w.Text(dialog.className);
    w.Text(dialog.fontFace);
    w.U16(dialog.fontPointSize);
    w.U16(static_cast<uint16_t>(dialog.items.size()));
    for (const DialogItemTemplate& item : dialog.items) {
        w.Text(item.className);
        w.Text(item.text);
        w.U16(item.id);
        w.U32(item.style);
        w.U32(item.exStyle);
        w.I16(item.x);
        w.I16(item.y);
        w.I16(item.cx);
        w.I16(item.cy);
    }
    return w.Take();
}

bool DecodeDialog(const Bytes& data, DialogTemplate& out, std::string& error)
{
    Reader r(data.data(), data.size());
    DialogTemplate dialog;
    dialog.style = r.U32("dialog style");
    dialog.exStyle = r.U32("dialog extended style");
    dialog.x = r.I16("dialog x");
    dialog.y = r.I16("dialog y");
    dialog.cx = r.I16("dialog width");
    dialog.cy = r.I16("dialog height");
    dialog.caption = r.Text("dialog caption");
    dialog.className = r.Text("dialog class");
    dialog.fontFace = r.Text("dialog font");
    dialog.fontPointSize = r.U16("dialog font size");
    uint16_t count = r.U16("dialog item count");
    for (uint16_t i = 0; i < count && r.Ok(); ++i) {
        DialogItemTemplate item;
        item.className = r.Text("item class");
        item.text = r.Text("item text");
        item.id = r.U16("item id");
        item.style = r.U32("item style");
        item.exStyle = r.U32("item extended style");
        item.x = r.I16("item x");
        item.y = r.I16("item y");
        item.cx = r.I16("item width");
        item.cy = r.I16("item height");
        dialog.items.push_back(std::move(item));
    }
    r.ExpectEnd("the dialog");
    if (!r.Ok()) {
        error = r.Error();
        return false;
    }
    // The data holds no id, so the one the caller had in out is carried over before out is
    // replaced. On failure out stays as it was.
    dialog.id = out.id;
    out = std::move(dialog);
    return true;
}

Bytes EncodeMenu(const MenuTemplate& menu)
{
    Writer w;
    WriteMenuItems(w, menu.items);
    return w.Take();
}

bool DecodeMenu(const Bytes& data, MenuTemplate& out, std::string& error)
{
    Reader r(data.data(), data.size());
    MenuTemplate menu;
    // The top level is depth 0, so with a limit of 32 there can be 33 levels.
    ReadMenuItems(r, menu.items, 0);
    r.ExpectEnd("the menu");
    if (!r.Ok()) {
        error = r.Error();
        return false;
    }
    // As in DecodeDialog, the caller's id survives because the data does not contain one.
    menu.id = out.id;
    out = std::move(menu);
    return true;
}

Bytes EncodeStringBlock(const std::vector<std::string>& strings)
{
    Writer w;
    // Writes a full block whatever the input: missing strings become empty texts and surplus ones
    // are left out. The position in the block identifies a string, so gaps have to be kept.
    for (size_t i = 0; i < kStringsPerBlock; ++i)
        w.Text(i < strings.size() ? strings[i] : std::string());
    return w.Take();
}

bool DecodeStringBlock(const Bytes& data, std::vector<std::string>& out, std::string& error)
{
    Reader r(data.data(), data.size());
    std::vector<std::string> strings;
    // On success the result has exactly kStringsPerBlock elements, with empty ones in their
    // places. A block that ends early fails instead of giving a shorter list.
    for (size_t i = 0; i < kStringsPerBlock && r.Ok(); ++i)
        strings.push_back(r.Text("string"));
    r.ExpectEnd("the string block");
    if (!r.Ok()) {
        error = r.Error();
        return false;
    }
    out = std::move(strings);
    return true;
}

} // namespace res
