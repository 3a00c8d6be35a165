// The typed item list: items of fourteen numbered kinds in doubly linked
// chains of nodes, each node owning one record of its kind, some records
// owning child chains in turn. Any item or chain converts to a flat,
// self-relative byte buffer and back; a chain is rebuilt from a buffer
// through a registry of per-kind factories that RegisterDataNodeKinds
// fills (it is empty until then).
//
// Records are 32-bit layouts: every field is a little-endian int32 at a
// fixed offset (fonts are 60-byte LOGFONTA images). The fixed part is kept
// as its exact byte image; the fields that refer to owned parts (texts,
// child chains, number and string lists, the GDI handle of kind 9) are
// held beside it, and in a written payload they hold the offset of their
// part from the payload's start, or 0. Run-time pointers and handles are
// never written as values: a run-time list slot is written as a presence
// token (1 or 0) and the GDI handle slot as 0.
//
// Serialised item record: next (offset of the following record in the
// chain buffer, 0 for the last), kind, payload length, payload. Buffers are
// allocated with new[] and freed by the caller with delete[].
//
// Readers check every offset, length and count against the buffer they
// are given, require next offsets to move forward and limit the nesting of
// child chains; a bad buffer fails with nothing left allocated.
#pragma once

#include "Platform/Kernel/AfxColl.h"
#include "Platform/Kernel/WinTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct CDataNode;
class DataRecord;

// ------------------------------------------------------------ record layouts

enum class RecordPartType {
    Text,        // owned text, written as its bytes and a NUL
    Chain,       // owned child chain, written as a chain buffer
    NumberList,  // owned CUIntArray, written as its int32 elements
    StringList,  // owned CStringArray, written as NUL-terminated texts
    RuntimeList, // owned CStringArray that is never written (presence token)
    Handle,      // GDI object handle, released by the record that set it; written as 0
};

struct RecordPart {
    int offset;
    RecordPartType type;
    int countOffset = -1; // lists read or written by count: the offset of the count field, else -1
};

// One description of a record type, which its reader, writer and
// constructor all follow.
struct RecordLayout {
    const char* typeName;
    int size;                          // bytes of the fixed part
    std::vector<RecordPart> parts;     // in write order (the name first)
    std::vector<std::pair<int, int32_t>> defaults;
    int fontOffset = -1;               // -1 without a font
    int32_t fontHeight = 0;
    bool fontFace = false;             // the face name in code page 936
    bool nameCopyAt4 = false;          // kind 9: the text at 4 starts as a copy of the name
    bool runtimeListsAt132And136 = false; // kind 13
    DataRecord* (*make)() = nullptr;   // a record of the type without a name
};

// The common body of every record type: the fixed image and the owned parts.
class DataRecord {
public:
    virtual ~DataRecord();
    DataRecord(const DataRecord&) = delete;
    DataRecord& operator=(const DataRecord&) = delete;

    const RecordLayout& Layout() const { return *m_layout; }
    int Size() const { return m_layout->size; }

    int32_t GetInt(int offset) const;
    void SetInt(int offset, int32_t value);
    // The fixed part's bytes; the slots of owned parts read 0.
    const uint8_t* FixedBytes() const { return m_fixed.data(); }
    uint8_t* FixedBytes() { return m_fixed.data(); }

    const char* Name() const { return Text(0); }
    BOOL SetName(const char* name) { return SetText(0, name); }
    // An owned text field, null when absent.
    const char* Text(int offset) const;
    BOOL SetText(int offset, const char* text);
    // The head of an owned child chain; SetChain takes the chain over and
    // frees the one held before.
    CDataNode* Chain(int offset) const;
    void SetChain(int offset, CDataNode* head);
    CDataNode* ReleaseChain(int offset);
    // Owned lists (null when absent); Create... makes an empty one.
    CUIntArray* Numbers(int offset) const;
    CUIntArray* CreateNumbers(int offset);
    CStringArray* Strings(int offset) const;
    CStringArray* CreateStrings(int offset);
    void DeleteList(int offset);
    // The GDI object handle of kind 9: the record releases it with
    // DeleteObject only when it was handed over through SetHandle.
    HGDIOBJ Handle(int offset) const;
    void SetHandle(int offset, HGDIOBJ handle);

protected:
    DataRecord(const RecordLayout& layout, const char* name);

private:
    friend struct RecordCodec;
    void FreeParts();
    const RecordLayout* m_layout;
    std::vector<uint8_t> m_fixed;
    std::map<int, std::unique_ptr<char[]>> m_texts;
    std::map<int, CDataNode*> m_chains;
    std::map<int, std::unique_ptr<CUIntArray>> m_numbers;
    std::map<int, std::unique_ptr<CStringArray>> m_strings;
    std::map<int, HGDIOBJ> m_handles;
};

// Each record type: constructor (name, null allowed), Write (record, out
// buffer, out length) -> 1 or 0, Read (payload, length) -> new record or
// null, and for kinds 1 to 11 Copy (from, to) -> 1 or 0.
#define VIDMELD_DATA_RECORD(Type)                                   \
    class Type : public DataRecord {                                \
    public:                                                         \
        explicit Type(const char* name = nullptr);                  \
        static const RecordLayout& LayoutOf();                      \
        static int Write(const Type* record, BYTE** buffer, int* length); \
        static Type* Read(const BYTE* payload, int length);         \
        static int Copy(const Type* from, Type* to);                \
    }

VIDMELD_DATA_RECORD(AudioItem);    // kinds 1 and 2, 8 bytes
VIDMELD_DATA_RECORD(TextItem);     // kind 4, 100 bytes
VIDMELD_DATA_RECORD(VideoItem);    // kinds 5, 6 and 7, 16 bytes
VIDMELD_DATA_RECORD(DocumentItem); // kind 8, 8 bytes
VIDMELD_DATA_RECORD(RichTextItem); // kind 9, 52 bytes
VIDMELD_DATA_RECORD(DataItem10);   // kind 10, 172 bytes
VIDMELD_DATA_RECORD(DataItem11);   // kind 11, 148 bytes
#undef VIDMELD_DATA_RECORD

// Kinds 12 to 14 have no Copy.
#define VIDMELD_DATA_RECORD_NOCOPY(Type)                            \
    class Type : public DataRecord {                                \
    public:                                                         \
        explicit Type(const char* name = nullptr);                  \
        static const RecordLayout& LayoutOf();                      \
        static int Write(const Type* record, BYTE** buffer, int* length); \
        static Type* Read(const BYTE* payload, int length);         \
    }
VIDMELD_DATA_RECORD_NOCOPY(DataItem12); // kind 12, 20 bytes
VIDMELD_DATA_RECORD_NOCOPY(DataItem13); // kind 13, 164 bytes
VIDMELD_DATA_RECORD_NOCOPY(DataItem14); // kind 14, 128 bytes
#undef VIDMELD_DATA_RECORD_NOCOPY

// The picture item (kind 3), 24 bytes: name, fit mode, effect, steps, tick
// limit, children.
class CDataList : public DataRecord {
public:
    enum : int { kFitMode = 4, kEffect = 8, kSteps = 12, kTickLimit = 16, kChildren = 20 };
    explicit CDataList(const char* name = nullptr);
    static const RecordLayout& LayoutOf();

    int FitMode() const { return GetInt(kFitMode); }
    void SetFitMode(int mode) { SetInt(kFitMode, mode); }
    int Effect() const { return GetInt(kEffect); }
    void SetEffect(int effect) { SetInt(kEffect, effect); }
    int Steps() const { return GetInt(kSteps); }
    void SetSteps(int steps) { SetInt(kSteps, steps); }
    int TickLimit() const { return GetInt(kTickLimit); }
    CDataNode* Children() const { return Chain(kChildren); }
    void SetChildren(CDataNode* head) { SetChain(kChildren, head); }

    static int Write(const CDataList* record, BYTE** buffer, int* length);
    static CDataList* Read(const BYTE* payload, int length);
    // Makes `to` a deep copy of `from`; each child is copied with its own
    // kind's Copy (kinds 12 to 14 through Write and Read).
    static int Copy(const CDataList* from, CDataList* to);
};

// ------------------------------------------------------------------- nodes

struct CDataNode {
    virtual ~CDataNode();
    // Writes the node's item record (header and payload) into a new buffer.
    virtual int WriteRecord(BYTE** buffer, int* length) = 0;

    CDataNode* prev = nullptr;
    CDataNode* next = nullptr;
    DataRecord* record = nullptr; // owned
    int32_t kind = 0;

protected:
    CDataNode() = default;
};

// The node class of kind K (1 to 14).
template <int K>
struct CDataNodeOfKind final : CDataNode {
    CDataNodeOfKind() { kind = K; }
    int WriteRecord(BYTE** buffer, int* length) override;
};

constexpr int kDataKindCount = 15; // registry entries, 0 never filled

CDataNode* CreateDataNode(const char* name, int kind);
// A node of the kind from the item record at `header`: `size` is the number
// of bytes readable from the header on (at least the header's 12 bytes and
// the payload length it names).
CDataNode* CreateDataNodeFromBuffer(const BYTE* header, int size, int kind);
int RegisterDataNodeKinds();

int InsertDataNodeAfter(CDataNode** head, CDataNode* after, CDataNode* node);
int RemoveDataNode(CDataNode** head, CDataNode* node);
int MoveDataNodeAfter(CDataNode** head, CDataNode* after, CDataNode* node);
void FreeDataNodes(CDataNode* first);
int WriteDataNodes(CDataNode* first, BYTE** buffer, int* length);
CDataNode* ReadDataNodes(const BYTE* buffer, int length);
// Grows the buffer so that 1024 bytes stay free after the append.
int AppendToBuffer(const void* data, int length, BYTE** buffer, int* used, int* free);

// ------------------------------------------------ classifier and utilities

int GetFileItemKind(const char* path);
int MatchExtensionList(const char* extension, const char* list);
int CopyFileNameOfPath(const char* path, char** name);
int SafeAtoi(const char* text);
