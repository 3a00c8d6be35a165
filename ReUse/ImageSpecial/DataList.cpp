/*
 * Keeps media and document records as a fixed block of little-endian int32 fields plus owned parts
 * (texts, child chains, lists, handles), and turns them into flat byte buffers and back. A static
 * layout per record type says where the parts sit, and one shared codec follows it to write, read
 * and copy. Nodes wrap records into doubly linked chains; writing a chain calls the codec for its
 * records, and a record that owns a chain calls the chain writer in turn, so both directions
 * recurse. Node creation goes through two tables indexed by kind, which RegisterDataNodeKinds must
 * fill first. Small helpers at the end map file extensions to kinds and cut file names out of
 * paths.
 */
#include "ReUse/ImageSpecial/DataList.h"

#include "Platform/Gdi/WinGdi.h"
#include "ReUse/ImageSpecial/AssertReport.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <strings.h>
#include <utility>

#define DATALIST_FAIL_REPORT() IMAGESPECIAL_ASSERT_FAILED("DataList")

namespace {

// Each level costs several stack frames, because reading a chain reads records that may read
// further chains. The bound stops a deeply nested buffer from exhausting the stack.
constexpr int kMaxChainDepth = 64; // nesting of child chains a reader accepts

// Assembles the value byte by byte, so p needs no alignment and the result doesn't depend on the
// host's byte order. The bytes 04 03 02 01 give 0x01020304.
int32_t Load32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

// Exact inverse of Load32. The shifts are done on the unsigned value, so -1 is stored as four FF
// bytes.
void Store32(uint8_t* p, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Returns an array the owner must release with delete[]. Null comes back both for null input and
// for a failed allocation, so a caller that needs to tell them apart tests its input first, as
// SetText does.
char* NewText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Number of ReadDataNodes calls now open on this thread. Being per thread, readers running in
// parallel don't use up each other's depth.
thread_local int t_readDepth = 0;

} // namespace

// ------------------------------------------------------------ the codec

struct RecordCodec {
    static int Write(const DataRecord* record, BYTE** buffer, int* length);
    static DataRecord* Read(const RecordLayout& layout, const BYTE* payload, int length);
    static int Copy(const DataRecord* from, DataRecord* to);
    static CDataNode* CopyChain(const CDataNode* first, bool* ok);
};

// ----------------------------------------------------------- DataRecord

DataRecord::DataRecord(const RecordLayout& layout, const char* name)
    : m_layout(&layout), m_fixed(static_cast<size_t>(layout.size), 0)
{
    // The fixed block starts zeroed, so a field without an entry here is 0. SetInt ignores an
    // offset that doesn't fit in the block.
    for (const auto& [offset, value] : layout.defaults)
        SetInt(offset, value);
    // A negative fontOffset means the record has no font. Otherwise the font block begins with its
    // height, and the face name starts 28 bytes into it.
    if (layout.fontOffset >= 0) {
        SetInt(layout.fontOffset, layout.fontHeight);
        if (layout.fontFace) {
            // The face name of the default font, in code page 936.
            static const uint8_t face[4] = {0xCB, 0xCE, 0xCC, 0xE5};
            std::memcpy(m_fixed.data() + layout.fontOffset + 28, face, 4);
        }
    }
    // Texts live in a map keyed by field offset, not in the fixed block; the int32 at that offset
    // is given a meaning only in a written buffer.
    if (name)
        SetText(0, name);
    if (layout.nameCopyAt4 && name)
        SetText(4, name);
    // These two lists exist from construction on, empty, so Strings(132) and Strings(136) are not
    // null for such a record.
    if (layout.runtimeListsAt132And136) {
        CreateStrings(132);
        CreateStrings(136);
    }
}

DataRecord::~DataRecord() { FreeParts(); }

// Releases what the record owns but leaves the fixed bytes alone. The maps are cleared as well, so
// the record can be filled again; Read and Copy rely on that, and the destructor can run
// afterwards without freeing anything twice.
void DataRecord::FreeParts()
{
    // A chain is held by its head pointer only. FreeDataNodes deletes the nodes, their records
    // and, through those records' destructors, the chains nested below.
    for (auto& [offset, head] : m_chains)
        FreeDataNodes(head);
    m_chains.clear();
    for (auto& [offset, handle] : m_handles)
        if (handle)
            DeleteObject(handle);
    m_handles.clear();
    m_texts.clear();
    m_numbers.clear();
    m_strings.clear();
}

// Needs all four bytes inside the block: with a size of 8, offset 4 is the last that can be read.
// Anything outside yields 0, which can't be told from a stored 0.
int32_t DataRecord::GetInt(int offset) const
{
    if (offset < 0 || offset + 4 > Size())
        return 0;
    return Load32(m_fixed.data() + offset);
}

void DataRecord::SetInt(int offset, int32_t value)
{
    if (offset >= 0 && offset + 4 <= Size())
        Store32(m_fixed.data() + offset, value);
}

const char* DataRecord::Text(int offset) const
{
    auto it = m_texts.find(offset);
    return it == m_texts.end() ? nullptr : it->second.get();
}

// Stores a private copy. Null removes the text and counts as success; FALSE means the allocation
// failed, and the old text is then still in place.
BOOL DataRecord::SetText(int offset, const char* text)
{
    if (!text) {
        m_texts.erase(offset);
        return TRUE;
    }
    // The copy is made before the old text is released, so text may point into the string being
    // replaced.
    char* copy = NewText(text);
    if (!copy)
        return FALSE;
    m_texts[offset].reset(copy);
    return TRUE;
}

CDataNode* DataRecord::Chain(int offset) const
{
    auto it = m_chains.find(offset);
    return it == m_chains.end() ? nullptr : it->second;
}

// Takes ownership of head and frees the chain it replaces. Null just empties the slot.
void DataRecord::SetChain(int offset, CDataNode* head)
{
    CDataNode* old = ReleaseChain(offset);
    // Setting the same head again must not free it, since it goes straight back into the map
    // below.
    if (old && old != head)
        FreeDataNodes(old);
    if (head)
        m_chains[offset] = head;
}

// Hands the chain to the caller, who must free it or attach it elsewhere. Dropping the map entry
// keeps the record's destructor from freeing it as well.
CDataNode* DataRecord::ReleaseChain(int offset)
{
    auto it = m_chains.find(offset);
    if (it == m_chains.end())
        return nullptr;
    CDataNode* head = it->second;
    m_chains.erase(it);
    return head;
}

namespace {

// The list a record owns at an offset, or null.
template <class List>
List* Owned(const std::map<int, std::unique_ptr<List>>& lists, int offset)
{
    auto it = lists.find(offset);
    return it == lists.end() ? nullptr : it->second.get();
}

// A new empty list at an offset, replacing the one there.
template <class List>
List* Fresh(std::map<int, std::unique_ptr<List>>& lists, int offset)
{
    auto& list = lists[offset];
    list = std::make_unique<List>();
    return list.get();
}

} // namespace

// The getters lend a pointer that stays owned by the record. A later Create call or DeleteList at
// the same offset destroys that list, so don't keep the pointer across them.
CUIntArray* DataRecord::Numbers(int offset) const { return Owned(m_numbers, offset); }
CUIntArray* DataRecord::CreateNumbers(int offset) { return Fresh(m_numbers, offset); }
CStringArray* DataRecord::Strings(int offset) const { return Owned(m_strings, offset); }
CStringArray* DataRecord::CreateStrings(int offset) { return Fresh(m_strings, offset); }

// Number and string lists are kept in separate maps that share the offset as key, so both are
// cleared and the caller needn't know which type was there.
void DataRecord::DeleteList(int offset)
{
    m_numbers.erase(offset);
    m_strings.erase(offset);
}

HGDIOBJ DataRecord::Handle(int offset) const
{
    auto it = m_handles.find(offset);
    return it == m_handles.end() ? nullptr : it->second;
}

// The record owns its GDI objects: replacing or clearing one deletes the old object. Passing the
// handle already stored leaves it alive. A caller must not delete a handle after giving it away
// here.
void DataRecord::SetHandle(int offset, HGDIOBJ handle)
{
    HGDIOBJ old = Handle(offset);
    if (old && old != handle)
        DeleteObject(old);
    if (handle)
        m_handles[offset] = handle;
    else
        m_handles.erase(offset);
}

// -------------------------------------------------------------- layouts

namespace {

using T = RecordPartType;

// Builds a record without a name, for use as a layout's make function. The callers fill in the
// name or the contents afterwards.
template <class Type>
DataRecord* MakeRecord()
{
    return new (std::nothrow) Type(nullptr);
}

} // namespace

// Each layout names what differs from a record of plain int32 fields
// without a font.

const RecordLayout& AudioItem::LayoutOf()
{
    // A part is given as field offset, type and, for number and string lists, the offset of the
    // field holding the element count; a default is offset and value. The table is a function
    // static, so it has one address for the whole run. Records keep a pointer to it, and layouts
    // are compared by address, so it must never be copied into a second object.
    static const RecordLayout layout{.typeName = "AudioItem",
                                     .size = 8,
                                     .parts = {{0, T::Text}},
                                     .defaults = {{4, 0}},
                                     .make = &MakeRecord<AudioItem>};
    return layout;
}

const RecordLayout& CDataList::LayoutOf()
{
    // The part at 20 is a chain of child nodes, which makes this a record that can nest others.
    static const RecordLayout layout{.typeName = "CDataList",
                                     .size = 24,
                                     .parts = {{0, T::Text}, {20, T::Chain}},
                                     .defaults = {{4, 1}, {8, 0}, {12, 1}, {16, 3}},
                                     .make = &MakeRecord<CDataList>};
    return layout;
}

const RecordLayout& TextItem::LayoutOf()
{
    static const RecordLayout layout{
        .typeName = "TextItem",
        .size = 100,
        .parts = {{0, T::Text}, {92, T::Text}},
        .defaults = {{4, 0}, {8, 0}, {12, 1}, {16, 3}, {20, 0}, {24, 0}, {88, 0x00FFFFFF}, {96, 0}},
        .fontOffset = 28,
        .make = &MakeRecord<TextItem>};
    return layout;
}

const RecordLayout& VideoItem::LayoutOf()
{
    static const RecordLayout layout{.typeName = "VideoItem",
                                     .size = 16,
                                     .parts = {{0, T::Text}},
                                     .defaults = {{4, 1}, {8, 1}, {12, 25}},
                                     .make = &MakeRecord<VideoItem>};
    return layout;
}

const RecordLayout& DocumentItem::LayoutOf()
{
    static const RecordLayout layout{.typeName = "DocumentItem",
                                     .size = 8,
                                     .parts = {{0, T::Text}},
                                     .defaults = {{4, 10}},
                                     .make = &MakeRecord<DocumentItem>};
    return layout;
}

const RecordLayout& RichTextItem::LayoutOf()
{
    // The name goes to offset 0 and, through nameCopyAt4, also to offset 4 as a second independent
    // text. Changing one later doesn't change the other.
    static const RecordLayout layout{
        .typeName = "RichTextItem",
        .size = 52,
        .parts = {{0, T::Text}, {4, T::Text}, {28, T::Text}, {48, T::Handle}},
        .defaults = {{8, 0}, {12, 0}, {16, 96}, {20, 96}, {24, 0}, {32, 0}, {36, 5}, {40, 5}, {44, 0x00FFFFFF}},
        .nameCopyAt4 = true,
        .make = &MakeRecord<RichTextItem>};
    return layout;
}

const RecordLayout& DataItem10::LayoutOf()
{
    // The two number lists take their counts from the fields at 128 and 132. Those defaults, 15
    // and 5, stand even while no list exists; the reader then finds part offset 0 and doesn't look
    // at the count.
    static const RecordLayout layout{
        .typeName = "DataItem10",
        .size = 172,
        .parts = {{0, T::Text}, {8, T::Text}, {96, T::Text}, {152, T::Chain}, {160, T::NumberList, 128},
                  {156, T::NumberList, 132}},
        .defaults = {{4, 0},    {12, 2},  {16, 1},   {20, 1},   {84, 1},  {88, 3},  {92, 0},  {100, 0},
                     {104, 1},  {108, 3}, {112, 1},  {116, 1},  {120, 1}, {124, 1}, {128, 15}, {132, 5},
                     {136, 3},  {140, 0}, {144, 0},  {148, 2},  {164, 1}, {168, 0}},
        .fontOffset = 24,
        .fontHeight = 18,
        .fontFace = true,
        .make = &MakeRecord<DataItem10>};
    return layout;
}

const RecordLayout& DataItem11::LayoutOf()
{
    static const RecordLayout layout{
        .typeName = "DataItem11",
        .size = 148,
        .parts = {{0, T::Text}, {144, T::Text}},
        .defaults = {{4, 2},    {8, -1},   {12, -1},  {16, -1},  {20, -1},  {24, 21},  {28, 88},
                     {32, -1},  {36, -1},  {40, 5},   {44, 0},   {48, 1},   {112, 0},  {116, 0},
                     {120, -1}, {124, -1}, {128, -1}, {132, -1}, {136, -1}, {140, -1}},
        .fontOffset = 52,
        .fontHeight = 12,
        .fontFace = true,
        .make = &MakeRecord<DataItem11>};
    return layout;
}

const RecordLayout& DataItem12::LayoutOf()
{
    // The string list at 8 has its count in the field at 12. That field is ordinary fixed data, so
    // whoever changes the list must update it too before the record is written.
    static const RecordLayout layout{.typeName = "DataItem12",
                                     .size = 20,
                                     .parts = {{0, T::Text}, {4, T::Text}, {8, T::StringList, 12}, {16, T::Chain}},
                                     .defaults = {{12, 0}},
                                     .make = &MakeRecord<DataItem12>};
    return layout;
}

const RecordLayout& DataItem13::LayoutOf()
{
    // The lists at 132 and 136 exist only in memory: their contents are not written, and a record
    // that has been read starts with both empty.
    static const RecordLayout layout{
        .typeName = "DataItem13",
        .size = 164,
        .parts = {{0, T::Text}, {4, T::Text}, {8, T::Text}, {44, T::Text}, {128, T::Chain}, {132, T::RuntimeList},
                  {136, T::RuntimeList}},
        .defaults = {{12, 0},  {16, 3},  {20, 3},  {24, 20}, {28, 1},  {32, 1},  {36, 0},
                     {40, 0},  {108, 1}, {112, 0}, {116, 2}, {120, 1}, {124, 2}, {140, 0},
                     {144, 0}, {148, 1}, {152, 0}, {156, 1}, {160, 3}},
        .fontOffset = 48,
        .fontHeight = 12,
        .fontFace = true,
        .runtimeListsAt132And136 = true,
        .make = &MakeRecord<DataItem13>};
    return layout;
}

const RecordLayout& DataItem14::LayoutOf()
{
    static const RecordLayout layout{
        .typeName = "DataItem14",
        .size = 128,
        .parts = {{0, T::Text}, {4, T::Text}, {48, T::Text}, {52, T::Text}},
        .defaults = {{8, 60}, {12, 1}, {16, 0}, {20, 1}, {24, 1}, {28, 0}, {32, 2}, {36, 2}, {40, 0}, {44, 0},
                     {56, 0}, {60, 1}, {124, 0}},
        .fontOffset = 64,
        .fontHeight = 8,
        .fontFace = true,
        .make = &MakeRecord<DataItem14>};
    return layout;
}

namespace {

// The layout of each kind (1 to 14).
const RecordLayout* LayoutOfKind(int kind)
{
    switch (kind) {
    case 1:
    case 2: return &AudioItem::LayoutOf();
    case 3: return &CDataList::LayoutOf();
    case 4: return &TextItem::LayoutOf();
    case 5:
    case 6:
    case 7: return &VideoItem::LayoutOf();
    case 8: return &DocumentItem::LayoutOf();
    case 9: return &RichTextItem::LayoutOf();
    case 10: return &DataItem10::LayoutOf();
    case 11: return &DataItem11::LayoutOf();
    case 12: return &DataItem12::LayoutOf();
    case 13: return &DataItem13::LayoutOf();
    case 14: return &DataItem14::LayoutOf();
    default: return nullptr;
    }
}

// True for the types that have a Copy of their own. Compares addresses, which works because each
// layout is a single static object.
bool HasCopy(const RecordLayout& layout)
{
    return &layout != &DataItem12::LayoutOf() && &layout != &DataItem13::LayoutOf() &&
           &layout != &DataItem14::LayoutOf();
}

} // namespace

// ---------------------------------------------------------------- Write

int RecordCodec::Write(const DataRecord* record, BYTE** buffer, int* length)
{
    // The outputs are cleared before the checks, so after a failure a caller can still pass the
    // buffer to delete[].
    if (buffer)
        *buffer = nullptr;
    if (length)
        *length = 0;
    if (!record || !buffer || !length) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    BYTE* out = nullptr;
    int used = 0, free = 0;
    // After a failed growth AppendToBuffer has already freed the buffer and set out to null, so
    // this delete does nothing then. It matters for failures elsewhere, such as a child chain that
    // can't be written.
    auto fail = [&]() {
        delete[] out;
        DATALIST_FAIL_REPORT();
        return 0;
    };
    // The fixed block goes first, so part.offset is also the position of that field in the buffer.
    // It still holds the in-memory values; the loop overwrites the part fields with payload
    // offsets.
    if (!AppendToBuffer(record->FixedBytes(), record->Size(), &out, &used, &free))
        return fail();
    for (const RecordPart& part : record->Layout().parts) {
        // Parts follow the fixed block, so start is at least its size and never 0, which leaves 0
        // free to mean absent. An AudioItem named "a.mp3" gives 8 fixed bytes plus 6 text bytes:
        // 14 in all, with 8 stored in the field at 0.
        const int start = used;
        bool present = false;
        switch (part.type) {
        case RecordPartType::Text:
            if (const char* text = record->Text(part.offset)) {
                if (!AppendToBuffer(text, static_cast<int>(std::strlen(text)) + 1, &out, &used, &free))
                    return fail();
                present = true;
            }
            break;
        case RecordPartType::Chain:
            // The chain is written into its own buffer first because the links inside it count
            // from the start of the chain, not from the start of this payload.
            if (CDataNode* head = record->Chain(part.offset)) {
                BYTE* chain = nullptr;
                int chainLength = 0;
                if (!WriteDataNodes(head, &chain, &chainLength))
                    return fail();
                const int ok = AppendToBuffer(chain, chainLength, &out, &used, &free);
                delete[] chain;
                if (!ok)
                    return fail();
                present = chainLength > 0;
            }
            break;
        case RecordPartType::NumberList:
            // Only the values are appended. Their number travels in the fixed field at
            // countOffset, so that field must match the list. An empty list is written as absent
            // and comes back as null.
            if (CUIntArray* list = record->Numbers(part.offset); list && list->GetSize() > 0) {
                for (UINT value : *list) {
                    uint8_t bytes[4];
                    Store32(bytes, static_cast<int32_t>(value));
                    if (!AppendToBuffer(bytes, 4, &out, &used, &free))
                        return fail();
                }
                present = true;
            }
            break;
        case RecordPartType::StringList:
            // The strings are stored one after another, each with its terminator; the reader finds
            // the borders from these and the count field.
            if (CStringArray* list = record->Strings(part.offset); list && list->GetSize() > 0) {
                for (const CString& text : *list) {
                    if (!AppendToBuffer(text.GetString(), text.GetLength() + 1, &out, &used, &free))
                        return fail();
                }
                present = true;
            }
            break;
        case RecordPartType::RuntimeList:
            // A presence token, never the run-time address.
            Store32(out + part.offset, record->Strings(part.offset) ? 1 : 0);
            // Leaves the switch and the rest of the pass, so the shared store after the switch
            // doesn't overwrite the value just set.
            continue;
        case RecordPartType::Handle:
            Store32(out + part.offset, 0);
            continue;
        }
        // Uses out afresh instead of a saved pointer, since any append may have moved the buffer.
        Store32(out + part.offset, present ? start : 0);
    }
    *buffer = out;
    *length = used;
    return 1;
}

// ----------------------------------------------------------------- Read

DataRecord* RecordCodec::Read(const RecordLayout& layout, const BYTE* payload, int length)
{
    // The payload may be longer than the fixed block, as the parts come after it, but never
    // shorter.
    if (!payload || length < layout.size) {
        DATALIST_FAIL_REPORT();
        return nullptr;
    }
    // The smart pointer frees the half-filled record, with the parts already attached, on each
    // failing return.
    std::unique_ptr<DataRecord> record(layout.make());
    if (!record) {
        DATALIST_FAIL_REPORT();
        return nullptr;
    }
    record->FreeParts(); // the lists a constructor made are replaced below
    std::memcpy(record->FixedBytes(), payload, static_cast<size_t>(layout.size));
    auto fail = [&]() -> DataRecord* {
        DATALIST_FAIL_REPORT();
        return nullptr;
    };
    // Where a part may start: after the fixed part, inside the payload.
    auto partStart = [&](int offset) { return offset >= layout.size && offset < length; };
    for (const RecordPart& part : layout.parts) {
        // The field holds a payload offset at this point. It is taken out and zeroed, so the
        // finished record keeps no buffer position in its fixed bytes; the part itself goes into
        // one of the maps.
        const int32_t offset = record->GetInt(part.offset);
        record->SetInt(part.offset, 0);
        switch (part.type) {
        case RecordPartType::Text: {
            if (offset == 0)
                break;
            if (!partStart(offset))
                return fail();
            // The terminator must lie inside the payload, or SetText would measure the string past
            // its end.
            const void* end = std::memchr(payload + offset, 0, static_cast<size_t>(length - offset));
            if (!end || !record->SetText(part.offset, reinterpret_cast<const char*>(payload + offset)))
                return fail();
            break;
        }
        case RecordPartType::Chain: {
            if (offset == 0)
                break;
            if (!partStart(offset))
                return fail();
            // The chain gets the whole rest of the payload, which may include later parts. It ends
            // at the node whose link is 0, not at the end of these bytes.
            CDataNode* head = ReadDataNodes(payload + offset, length - offset);
            if (!head)
                return fail();
            record->SetChain(part.offset, head);
            break;
        }
        case RecordPartType::NumberList: {
            if (offset == 0)
                break;
            const int32_t count = record->GetInt(part.countOffset);
            // Dividing the remaining bytes by 4 avoids the overflow that count * 4 could cause.
            // With 10 bytes left, a count of 2 passes and 3 is refused. The check comes before
            // SetSize, so the count can't force a huge allocation.
            if (!partStart(offset) || count < 0 || count > (length - offset) / 4)
                return fail();
            CUIntArray* list = record->CreateNumbers(part.offset);
            list->SetSize(count);
            for (int32_t k = 0; k < count; ++k)
                (*list)[k] = static_cast<UINT>(Load32(payload + offset + 4 * k));
            break;
        }
        case RecordPartType::StringList: {
            if (offset == 0)
                break;
            const int32_t count = record->GetInt(part.countOffset);
            // A string takes at least its terminator byte, so more strings than remaining bytes is
            // impossible. The loop still checks each string, as this bound alone doesn't prove
            // they fit.
            if (!partStart(offset) || count < 0 || count > length - offset)
                return fail();
            CStringArray* list = record->CreateStrings(part.offset);
            int at = offset;
            for (int32_t k = 0; k < count; ++k) {
                if (at >= length)
                    return fail();
                const void* end = std::memchr(payload + at, 0, static_cast<size_t>(length - at));
                if (!end)
                    return fail();
                const auto* text = reinterpret_cast<const char*>(payload + at);
                list->Add(CString(text));
                // Continues just behind the terminator. After the last string this may equal
                // length, which is an error only if the count asks for another.
                at = static_cast<int>(static_cast<const BYTE*>(end) - payload) + 1;
            }
            break;
        }
        case RecordPartType::RuntimeList:
            // The stored token is not looked at: the list is made empty in either case, as the
            // constructor would do.
            record->CreateStrings(part.offset);
            break;
        case RecordPartType::Handle:
            break; // a handle is never taken over from a buffer
        }
    }
    return record.release();
}

// ----------------------------------------------------------------- Copy

namespace {

// A copy of a record of the kind into another of the same layout.
int CopyRecordOfKind(const DataRecord* from, DataRecord* to)
{
    if (HasCopy(from->Layout()))
        return RecordCodec::Copy(from, to);
    return 0;
}

} // namespace

// Deep-copies a chain, with ok telling a failure from an empty chain, since both return null. A
// node without a record fails the copy. On failure the nodes built so far are freed, so the caller
// gets a whole chain or nothing.
CDataNode* RecordCodec::CopyChain(const CDataNode* first, bool* ok)
{
    *ok = true;
    CDataNode* head = nullptr;
    CDataNode* last = nullptr;
    for (const CDataNode* child = first; child; child = child->next) {
        const DataRecord* source = child->record;
        CDataNode* node = CreateDataNode(source ? source->Name() : nullptr, child->kind);
        if (!node || !source) {
            delete node;
            FreeDataNodes(head);
            *ok = false;
            return nullptr;
        }
        node->kind = child->kind;
        bool copied = false;
        // Copy demands the same layout on both sides. A record whose layout differs from the one
        // its node's kind would create therefore takes the other branch, which reads it back with
        // the source's own layout.
        if (HasCopy(source->Layout()) && &node->record->Layout() == &source->Layout()) {
            copied = CopyRecordOfKind(source, node->record) != 0;
        } else {
            // Kinds without a copy of their own go through their writer and reader.
            BYTE* payload = nullptr;
            int length = 0;
            if (Write(source, &payload, &length)) {
                DataRecord* read = Read(source->Layout(), payload, length);
                if (read) {
                    // The node already owns the record its factory made, so that one is deleted
                    // before the read one takes its place.
                    delete node->record;
                    node->record = read;
                    copied = true;
                }
            }
            // Runs on success and failure alike; Write leaves the pointer null when it fails.
            delete[] payload;
        }
        if (!copied) {
            delete node;
            FreeDataNodes(head);
            *ok = false;
            return nullptr;
        }
        if (last) {
            last->next = node;
            node->prev = last;
        } else {
            head = node;
        }
        last = node;
    }
    return head;
}

// Makes `to` a deep copy of `from`. Both must have the same layout and be different objects,
// because the target is emptied before anything is taken from the source. After a failure past
// that check, `to` may be only partly filled.
int RecordCodec::Copy(const DataRecord* from, DataRecord* to)
{
    if (!from || !to || from == to || &from->Layout() != &to->Layout()) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    // `to` keeps the handles it owns; everything else is replaced.
    std::map<int, HGDIOBJ> handles;
    // FreeParts would delete the GDI objects, so they are moved out while it runs and put back
    // after. The source's handles are not copied: two records owning one handle would delete it
    // twice.
    handles.swap(to->m_handles);
    to->FreeParts();
    to->m_handles.swap(handles);
    to->m_fixed = from->m_fixed;
    for (const auto& [offset, text] : from->m_texts)
        if (!to->SetText(offset, text.get())) {
            DATALIST_FAIL_REPORT();
            return 0;
        }
    for (const auto& [offset, list] : from->m_numbers)
        to->CreateNumbers(offset)->Copy(*list);
    for (const auto& [offset, list] : from->m_strings)
        to->CreateStrings(offset)->Copy(*list);
    for (const auto& [offset, head] : from->m_chains) {
        // An empty result is not an error in itself, so the flag is tested and not the pointer.
        bool ok = false;
        CDataNode* copy = CopyChain(head, &ok);
        if (!ok) {
            DATALIST_FAIL_REPORT();
            return 0;
        }
        to->SetChain(offset, copy);
    }
    return 1;
}

// ------------------------------------------------------ typed operations

#define VIDMELD_RECORD_OPS(Type)                                                     \
    Type::Type(const char* name) : DataRecord(LayoutOf(), name) {}                   \
    int Type::Write(const Type* record, BYTE** buffer, int* length)                  \
    {                                                                                \
        return RecordCodec::Write(record, buffer, length);                           \
    }                                                                                \
    Type* Type::Read(const BYTE* payload, int length)                                \
    {                                                                                \
        return static_cast<Type*>(RecordCodec::Read(LayoutOf(), payload, length));   \
    }

// Kept apart from the other operations because DataItem12, DataItem13 and DataItem14 get no Copy.
// Adding one also means changing HasCopy.
#define VIDMELD_RECORD_COPY(Type)                                                    \
    int Type::Copy(const Type* from, Type* to) { return RecordCodec::Copy(from, to); }

// The cast in Read holds because each type's layout names MakeRecord of that same type, so the
// object really is a Type.
VIDMELD_RECORD_OPS(AudioItem)
VIDMELD_RECORD_OPS(TextItem)
VIDMELD_RECORD_OPS(VideoItem)
VIDMELD_RECORD_OPS(DocumentItem)
VIDMELD_RECORD_OPS(RichTextItem)
VIDMELD_RECORD_OPS(DataItem10)
VIDMELD_RECORD_OPS(DataItem11)
VIDMELD_RECORD_OPS(DataItem12)
VIDMELD_RECORD_OPS(DataItem13)
VIDMELD_RECORD_OPS(DataItem14)
VIDMELD_RECORD_OPS(CDataList)
VIDMELD_RECORD_COPY(AudioItem)
VIDMELD_RECORD_COPY(TextItem)
VIDMELD_RECORD_COPY(VideoItem)
VIDMELD_RECORD_COPY(DocumentItem)
VIDMELD_RECORD_COPY(RichTextItem)
VIDMELD_RECORD_COPY(DataItem10)
VIDMELD_RECORD_COPY(DataItem11)
VIDMELD_RECORD_COPY(CDataList)

// ----------------------------------------------------------------- nodes

CDataNode::~CDataNode()
{
    // Deletes the node's own record and nothing else in the chain. Deleting a linked node directly
    // leaves its neighbours pointing at it, so use RemoveDataNode or FreeDataNodes.
    delete record;
    record = nullptr;
    prev = nullptr;
    next = nullptr;
}

namespace {

// Produces one chain item: a 12-byte header followed by the payload. The header holds the link to
// the next item, the kind and the payload length. The caller owns the buffer.
int WriteNodeRecord(CDataNode* node, BYTE** buffer, int* length)
{
    if (buffer)
        *buffer = nullptr;
    if (length)
        *length = 0;
    if (!node->record || !buffer || !length) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    BYTE* payload = nullptr;
    int payloadLength = 0;
    if (!RecordCodec::Write(node->record, &payload, &payloadLength)) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    BYTE* out = nullptr;
    int used = 0, free = 0;
    // The link stays 0, meaning last item; WriteDataNodes fills it in once it knows where the next
    // item begins.
    uint8_t header[12] = {};
    Store32(header + 4, node->kind);
    Store32(header + 8, payloadLength);
    const int ok = AppendToBuffer(header, 12, &out, &used, &free) &&
                   AppendToBuffer(payload, payloadLength, &out, &used, &free);
    delete[] payload;
    if (!ok) {
        delete[] out;
        DATALIST_FAIL_REPORT();
        return 0;
    }
    *buffer = out;
    *length = used;
    return 1;
}

using NameFactory = CDataNode* (*)(const char* name);
using BufferFactory = CDataNode* (*)(const BYTE* header, int size);

// Both tables are indexed directly by kind. They start empty and slot 0 is never filled, so a
// lookup there, or before registration, finds null and is refused.
NameFactory g_nameTable[kDataKindCount] = {};
BufferFactory g_bufferTable[kDataKindCount] = {};

template <int K>
CDataNode* MakeNodeFromName(const char* name)
{
    auto* node = new (std::nothrow) CDataNodeOfKind<K>();
    if (!node)
        return nullptr;
    // The record is made without a name, so the name and its second copy at offset 4 have to be
    // set here.
    node->record = LayoutOfKind(K)->make();
    if (!node->record || !node->record->SetName(name)) {
        delete node;
        return nullptr;
    }
    if (LayoutOfKind(K)->nameCopyAt4 && name && !node->record->SetText(4, name)) {
        delete node;
        return nullptr;
    }
    return node;
}

template <int K>
CDataNode* MakeNodeFromBuffer(const BYTE* header, int size)
{
    // size counts from the header to the end of the surrounding buffer, not just this item, so it
    // is an upper limit for the payload.
    if (!header || size < 12) {
        DATALIST_FAIL_REPORT();
        return nullptr;
    }
    const int32_t payloadLength = Load32(header + 8);
    // Subtracting 12 from size, already known to be at least 12, can't overflow, whereas adding 12
    // to a stored length could.
    if (payloadLength < 0 || payloadLength > size - 12) {
        DATALIST_FAIL_REPORT();
        return nullptr;
    }
    auto* node = new (std::nothrow) CDataNodeOfKind<K>();
    if (!node)
        return nullptr;
    node->kind = Load32(header + 4);
    // The payload's inner offsets count from the byte after the header, so Read is given that
    // address and exactly payloadLength bytes.
    node->record = RecordCodec::Read(*LayoutOfKind(K), header + 12, payloadLength);
    if (!node->record) {
        delete node;
        DATALIST_FAIL_REPORT();
        return nullptr;
    }
    return node;
}

// Expands to one pair of assignments per number in the sequence. Numbers run from 0 to 13 and the
// slots from 1 to 14, hence the K + 1.
template <int... K>
void FillTables(std::integer_sequence<int, K...>)
{
    ((g_nameTable[K + 1] = &MakeNodeFromName<K + 1>, g_bufferTable[K + 1] = &MakeNodeFromBuffer<K + 1>), ...);
}

} // namespace

template <int K>
int CDataNodeOfKind<K>::WriteRecord(BYTE** buffer, int* length)
{
    return WriteNodeRecord(this, buffer, length);
}

// Makes an unlinked node with default field values, owned by the caller. Returns null for a kind
// outside the table, for an unfilled slot or when memory runs out.
CDataNode* CreateDataNode(const char* name, int kind)
{
    if (kind < 0 || kind >= kDataKindCount || !g_nameTable[kind]) {
        DATALIST_FAIL_REPORT();
        return nullptr;
    }
    return g_nameTable[kind](name);
}

// The caller passes the kind it found in the header; it only selects the factory, which checks
// sizes and then stores the header's own kind in the node.
CDataNode* CreateDataNodeFromBuffer(const BYTE* header, int size, int kind)
{
    if (kind < 0 || kind >= kDataKindCount || !g_bufferTable[kind]) {
        DATALIST_FAIL_REPORT();
        return nullptr;
    }
    return g_bufferTable[kind](header, size);
}

// Must run before the first node is created or read. Calling it again rebuilds the same entries. A
// further kind needs a longer sequence here, a case in LayoutOfKind and an instantiation at the
// end.
int RegisterDataNodeKinds()
{
    for (auto& entry : g_nameTable)
        entry = nullptr;
    FillTables(std::make_integer_sequence<int, 14>());
    return 1;
}

namespace {

// Links a free node into the chain after `after`, or first without one.
void LinkAfter(CDataNode** head, CDataNode* after, CDataNode* node)
{
    // The node's own links are set first, while the old successor can still be reached through
    // after or *head. The node must not be in a chain, since its former neighbours aren't
    // adjusted.
    node->prev = after;
    node->next = after ? after->next : *head;
    if (node->next)
        node->next->prev = node;
    if (after)
        after->next = node;
    else
        *head = node;
}

// Takes a node out of its chain (the head or a node with a previous one).
void Unlink(CDataNode** head, CDataNode* node)
{
    // The head has no previous node to relink, so the caller's head pointer moves on instead.
    // Removing the only node leaves it null.
    if (node == *head)
        *head = node->next;
    else
        node->prev->next = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

} // namespace

// A null after puts the node first. The chain must already have a head; an empty one is started by
// setting the head pointer. When 0 is returned, the node is still the caller's.
int InsertDataNodeAfter(CDataNode** head, CDataNode* after, CDataNode* node)
{
    if (!head || !*head || !node || node == after || node == *head) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    LinkAfter(head, after, node);
    return 1;
}

int RemoveDataNode(CDataNode** head, CDataNode* node)
{
    // A node that is neither the head nor has a predecessor isn't linked anywhere. Membership in
    // this particular chain is not checked, so the caller must pass a matching pair.
    if (!head || !*head || !node || (node != *head && !node->prev)) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    Unlink(head, node);
    delete node;
    return 1;
}

// Refuses a move that would change nothing, such as a node already behind after or the head moved
// to the front, and reports it as a failure. after must belong to the same chain.
int MoveDataNodeAfter(CDataNode** head, CDataNode* after, CDataNode* node)
{
    if (!head || !*head || !node || after == node || (after && after == node->prev) ||
        (node == *head && !after) || (node != *head && !node->prev)) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    // Unlinking first makes the head pointer and neighbours right for the insertion. Moving A
    // behind C in A, B, C gives B, C and then B, C, A.
    Unlink(head, node);
    LinkAfter(head, after, node);
    return 1;
}

void FreeDataNodes(CDataNode* first)
{
    while (first) {
        // Read before the delete, which destroys the link. Going along siblings is a loop, so a
        // long chain doesn't deepen the stack.
        CDataNode* next = first->next;
        delete first;
        first = next;
    }
}

// Writes the items back to back and links them by offsets from the chain's start. An empty chain
// succeeds with a null buffer and length 0, which ReadDataNodes doesn't accept, so callers must
// treat it as absent.
int WriteDataNodes(CDataNode* first, BYTE** buffer, int* length)
{
    if (!buffer || !length) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    *buffer = nullptr;
    *length = 0;
    BYTE* out = nullptr;
    int used = 0, free = 0;
    int lastStart = -1;
    for (CDataNode* node = first; node; node = node->next) {
        // The next item starts at the current end, so the previous header can now be completed. If
        // the first item takes 22 bytes, its link becomes 22; the last one keeps 0.
        if (lastStart >= 0)
            Store32(out + lastStart, used);
        lastStart = used;
        BYTE* item = nullptr;
        int itemLength = 0;
        if (!node->WriteRecord(&item, &itemLength)) {
            delete[] out;
            DATALIST_FAIL_REPORT();
            return 0;
        }
        const int ok = AppendToBuffer(item, itemLength, &out, &used, &free);
        delete[] item;
        // A failed growth has already freed out inside AppendToBuffer, so there is no delete here,
        // unlike in the branch above.
        if (!ok) {
            DATALIST_FAIL_REPORT();
            return 0;
        }
    }
    *buffer = out;
    *length = used;
    return 1;
}

// Rebuilds a chain and gives it to the caller, or returns null after freeing what it had built.
// Success always means at least one node.
CDataNode* ReadDataNodes(const BYTE* buffer, int length)
{
    if (!buffer || length < 12 || t_readDepth >= kMaxChainDepth) {
        DATALIST_FAIL_REPORT();
        return nullptr;
    }
    // Created after the depth check, so a refused call doesn't count. The destructor lowers the
    // counter on each way out, including the early returns.
    struct DepthGuard {
        DepthGuard() { ++t_readDepth; }
        ~DepthGuard() { --t_readDepth; }
    } guard;
    CDataNode* head = nullptr;
    CDataNode* last = nullptr;
    int offset = 0;
    for (;;) {
        // A whole header must fit before its kind and lengths are read.
        if (offset > length - 12) {
            FreeDataNodes(head);
            DATALIST_FAIL_REPORT();
            return nullptr;
        }
        const BYTE* header = buffer + offset;
        CDataNode* node = CreateDataNodeFromBuffer(header, length - offset, Load32(header + 4));
        if (!node) {
            FreeDataNodes(head);
            DATALIST_FAIL_REPORT();
            return nullptr;
        }
        if (last) {
            last->next = node;
            node->prev = last;
        } else {
            head = node;
        }
        last = node;
        // Links are offsets from the start of buffer, not from the current header, and 0 ends the
        // chain.
        const int32_t next = Load32(header);
        if (next == 0)
            return head;
        // The following record starts after this one: records never
        // overlap and the walk always moves forward.
        const int64_t end = int64_t(offset) + 12 + Load32(header + 8);
        // For a first item with a 10-byte payload the next may start at 22 or later. Gaps are
        // accepted; a link backwards is not, so the loop can't run in circles.
        if (next < end || next > length - 12) {
            FreeDataNodes(head);
            DATALIST_FAIL_REPORT();
            return nullptr;
        }
        offset = next;
    }
}

// Appends to a growing buffer that the caller holds as pointer, used bytes and free bytes. A null
// buffer starts a new one and resets both counts. The pointer may change with each call, so
// addresses into the buffer must not be kept.
int AppendToBuffer(const void* data, int length, BYTE** buffer, int* used, int* free)
{
    if (!buffer || !used || !free || length < 0 || (length > 0 && !data)) {
        DATALIST_FAIL_REPORT();
        return 0;
    }
    // When memory or the int range runs out, the buffer is freed and the caller's variables are
    // reset, so the caller must not go on using what it had collected.
    auto drop = [&]() {
        delete[] *buffer;
        *buffer = nullptr;
        *used = 0;
        *free = 0;
        DATALIST_FAIL_REPORT();
        return 0;
    };
    if (!*buffer) {
        *buffer = new (std::nothrow) BYTE[1024];
        if (!*buffer)
            return drop();
        *used = 0;
        *free = 1024;
    }
    if (*free < length) {
        // Computed in 64 bits so the range test sees the true sum. With 1000 used, 24 free and 100
        // to add, the new size is 2124; after the append 1100 are used and 1024 free.
        const int64_t size = int64_t(*used) + length + 1024;
        if (size > std::numeric_limits<int>::max())
            return drop();
        BYTE* grown = new (std::nothrow) BYTE[static_cast<size_t>(size)];
        if (!grown)
            return drop();
        std::memcpy(grown, *buffer, static_cast<size_t>(*used));
        delete[] *buffer;
        *buffer = grown;
        *free = static_cast<int>(size) - *used;
    }
    // Skips the copy for length 0, where data may be null.
    if (length > 0)
        std::memcpy(*buffer + *used, data, static_cast<size_t>(length));
    *used += length;
    *free -= length;
    return 1;
}

// ------------------------------------------------ classifier and utilities

int MatchExtensionList(const char* extension, const char* list)
{
    if (!extension || !list)
        return 0;
    char token[256];
    int n = 0;
    auto matches = [&]() {
        token[n] = 0;
        return strcasecmp(token, extension) == 0;
    };
    for (const char* p = list; *p; ++p) {
        // A dot throws away what was collected, which removes the "*" in front. In "*.mp3;" the
        // token is "*", then empty, then "mp3" when the semicolon triggers the comparison.
        if (*p == '.') {
            n = 0;
        } else if (*p == ';') {
            if (matches())
                return 1;
            // Stops at 255 characters so the terminator still fits in the 256-byte token.
            n = 0;
        } else if (n < 255) {
            token[n++] = *p;
        }
    }
    // The last entry has no semicolon after it and is compared here. Requiring n > 0 keeps an
    // empty list or a trailing semicolon from matching an empty extension.
    return n > 0 && matches() ? 1 : 0;
}

// Returns 0 for a path without a dot, with its only dot in front (".txt"), or with an unlisted
// extension. Kinds 10 to 14 are never returned.
int GetFileItemKind(const char* path)
{
    if (!path)
        return 0;
    const char* dot = std::strrchr(path, '.');
    if (!dot || dot == path)
        return 0;
    const char* extension = dot + 1;
    // The order matters because the first match wins: "txt" stands under both 4 and 9 and always
    // gives 4, so only "rtf" leads to 9.
    static const struct {
        const char* list;
        int kind;
    } kLists[] = {
        {"*.cda;*.mid;*.midi;*.kar;*.miz;*.mp3;*.mp2;*.mp1;*.aac;*.apl;*.vlb;*.ogg;*.wma;*.snd", 1},
        {"*.rmi", 2},
        {"*.bmp;*.gif;*.ico;*.wmf;*.jpg;*.jpeg;*.pcx;*.png;*.tif", 3},
        {"*.txt", 4},
        {"*.txt;*.rtf", 9},
        {"*.avi;*.wmv;*.asf;*.mpg;*.mpeg;*.mkv", 5},
        {"*.rm;*.ram;*.rmvb", 6},
        {"*.flv;*.swf", 7},
        {"*.htm;*.html;*.mht", 8},
        {"*.doc;*.dot;*.rft;*.wri", 8},
        {"*.xls;*.xlt", 8},
        {"*.ppt;*.pps;*.pot", 8},
        {"*.dat;*.vob", 6},
    };
    for (const auto& entry : kLists)
        if (MatchExtensionList(extension, entry.list))
            return entry.kind;
    return 0;
}

// Gives the part behind the last slash or backslash as a new array the caller releases with
// delete[]. Without a separator it returns 0 and a null name, so a bare file name is not copied. A
// path ending in a separator yields an empty string and 1.
int CopyFileNameOfPath(const char* path, char** name)
{
    if (!name)
        return 0;
    *name = nullptr;
    if (!path)
        return 0;
    const size_t n = std::strlen(path);
    // Runs from the last character down to index 1. A separator at index 0 is therefore not seen,
    // and "/a" returns 0.
    for (size_t i = n; i-- > 1;) {
        if (path[i] == '/' || path[i] == '\\') {
            *name = NewText(path + i + 1);
            return *name ? 1 : 0;
        }
    }
    return 0;
}

// Adds a null check to atoi, which itself gives 0 for text that doesn't start with a number.
int SafeAtoi(const char* text) { return text ? std::atoi(text) : 0; }

// WriteRecord's template body is in this .cpp, so other translation units can't generate it. These
// instantiations supply the code for kinds 1 to 14.
template struct CDataNodeOfKind<1>;
template struct CDataNodeOfKind<2>;
template struct CDataNodeOfKind<3>;
template struct CDataNodeOfKind<4>;
template struct CDataNodeOfKind<5>;
template struct CDataNodeOfKind<6>;
template struct CDataNodeOfKind<7>;
template struct CDataNodeOfKind<8>;
template struct CDataNodeOfKind<9>;
template struct CDataNodeOfKind<10>;
template struct CDataNodeOfKind<11>;
template struct CDataNodeOfKind<12>;
template struct CDataNodeOfKind<13>;
template struct CDataNodeOfKind<14>;
