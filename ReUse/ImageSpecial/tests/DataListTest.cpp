// The typed item list: chains, the registry, the byte form of every record
// type, copies, the classifier, and readers fed truncated and mutated
// buffers.
#include "Platform/Gdi/WinGdi.h"
#include "ReUse/ImageSpecial/AssertReport.h"
#include "ReUse/ImageSpecial/DataList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Copying the four bytes allows any offset, aligned or not; the value is read in the machine's
// byte order.
int32_t At(const BYTE* buffer, int offset)
{
    int32_t v;
    std::memcpy(&v, buffer + offset, 4);
    return v;
}

// Owns a buffer that a writer returns through `bytes`, and frees it with delete[] also when a
// failed ASSERT leaves the test early. Each write gets an object of its own.
struct Written {
    BYTE* bytes = nullptr;
    int length = 0;
    ~Written() { delete[] bytes; }
};

TEST(DataListRegistry, EmptyUntilRegisteredAndBadKindsFail)
{
    // The first test of the program (and alone in its process under ctest):
    // nothing has registered the kinds yet.
    EXPECT_EQ(CreateDataNode("x", 1), nullptr);
    // The smallest node that can be read: a 12-byte header with next offset 0, kind 1 and payload
    // length 8, then eight zero bytes. The same bytes fail before the registration and succeed
    // after it, so the failure can come only from the missing kinds.
    BYTE header[12 + 8] = {};
    header[4] = 1;
    header[8] = 8;
    EXPECT_EQ(ReadDataNodes(header, sizeof header), nullptr);
    RegisterDataNodeKinds();
    CDataNode* node = ReadDataNodes(header, sizeof header);
    ASSERT_NE(node, nullptr);
    FreeDataNodes(node);
    // One byte less than the node header.
    EXPECT_EQ(ReadDataNodes(header, 11), nullptr);
    for (int kind : {0, 15, -1}) {
        header[4] = BYTE(kind);
        // The kind fills four bytes, and -1 needs 0xFF in each of them. The values 0 and 15 lie
        // just outside the range 1 to 14.
        std::memcpy(header + 4, &kind, 4);
        EXPECT_EQ(ReadDataNodes(header, sizeof header), nullptr) << kind;
        EXPECT_EQ(CreateDataNode("x", kind), nullptr) << kind;
    }
    // VideoItem payloads: 15 bytes fail, 16 succeed.
    BYTE video[16] = {};
    EXPECT_EQ(VideoItem::Read(video, 15), nullptr);
    VideoItem* ok = VideoItem::Read(video, 16);
    EXPECT_NE(ok, nullptr);
    delete ok;
}

class DataListTest : public ::testing::Test {
protected:
    // Each test registers the kinds itself, so it also works when it runs alone in its process.
    void SetUp() override { RegisterDataNodeKinds(); }
};

// The kinds whose records have parts, filled so that every part is written.
CDataNode* FullNode(int kind)
{
    // Kinds without a case below get the name alone. The caller frees the node, and with it
    // whatever was attached here.
    CDataNode* node = CreateDataNode("item name", kind);
    DataRecord* r = node->record;
    switch (kind) {
    case 4: r->SetText(92, "text at 92"); break;
    case 9: r->SetText(28, "text at 28"); break;
    case 10: {
        r->SetText(8, "eight");
        r->SetText(96, "ninety-six");
        // 15 and 5 numbers agree with the defaults that this kind holds at offsets 128 and 132.
        // The values differ between the lists, so a mix-up of the two would show.
        CUIntArray* a = r->CreateNumbers(160);
        for (UINT k = 0; k < 15; ++k)
            a->Add(k * 3);
        CUIntArray* b = r->CreateNumbers(156);
        for (UINT k = 0; k < 5; ++k)
            b->Add(100 + k);
        r->SetChain(152, CreateDataNode("child", 1));
        break;
    }
    case 11: r->SetText(144, "one-forty-four"); break;
    case 12: {
        r->SetText(4, "four");
        CStringArray* s = r->CreateStrings(8);
        s->Add("first");
        // An empty string in the middle shows whether a reader takes a lone zero byte for the end
        // of the list.
        s->Add("");
        s->Add("third");
        // The integer at 12 is 0 by default and is set by hand to the number of strings; the
        // written list holds just the texts, with no count among them.
        r->SetInt(12, 3);
        r->SetChain(16, CreateDataNode("child", 5));
        break;
    }
    case 13:
        r->SetText(4, "four");
        r->SetText(8, "eight");
        r->SetText(44, "forty-four");
        r->SetChain(128, CreateDataNode("child", 8));
        break;
    case 14:
        r->SetText(4, "four");
        r->SetText(48, "forty-eight");
        r->SetText(52, "fifty-two");
        break;
    // The child goes over to the record: the tests free the outer node and not the child.
    case 3: static_cast<CDataList*>(r)->SetChildren(CreateDataNode("child", 9)); break;
    default: break;
    }
    return node;
}

TEST_F(DataListTest, DefaultsAndFixedSizesOfEveryKind)
{
    // A row gives the kind, the size of its fixed payload without the 12-byte header, and pairs of
    // payload offset and default value.
    struct Row {
        int kind;
        int size;
        std::vector<std::pair<int, int32_t>> fields;
    } rows[] = {
        {1, 8, {{4, 0}}},
        {2, 8, {{4, 0}}},
        {3, 24, {{4, 1}, {8, 0}, {12, 1}, {16, 3}}},
        {4, 100, {{12, 1}, {16, 3}, {28, 0}, {88, 0x00FFFFFF}}},
        {5, 16, {{4, 1}, {8, 1}, {12, 25}}},
        {7, 16, {{12, 25}}},
        {8, 8, {{4, 10}}},
        {9, 52, {{16, 96}, {20, 96}, {24, 0}, {36, 5}, {40, 5}, {44, 0x00FFFFFF}}},
        {10, 172, {{12, 2}, {24, 18}, {128, 15}, {132, 5}, {148, 2}, {164, 1}}},
        {11, 148, {{8, -1}, {24, 21}, {28, 88}, {40, 5}, {52, 12}, {120, -1}, {140, -1}}},
        {12, 20, {{12, 0}}},
        {13, 164, {{16, 3}, {24, 20}, {48, 12}, {116, 2}, {148, 1}, {160, 3}}},
        {14, 128, {{8, 60}, {32, 2}, {60, 1}, {64, 8}, {124, 0}}},
    };
    for (const Row& row : rows) {
        CDataNode* node = CreateDataNode(nullptr, row.kind);
        ASSERT_NE(node, nullptr) << row.kind;
        BYTE* payload = nullptr;
        int length = 0;
        Written out;
        // With a null name nothing follows the fixed part: kind 4 must come out as 12 + 100 = 112
        // bytes.
        ASSERT_EQ(node->WriteRecord(&out.bytes, &out.length), 1);
        // Header, then exactly the fixed part: no name, every part offset 0.
        EXPECT_EQ(out.length, 12 + row.size) << row.kind;
        EXPECT_EQ(At(out.bytes, 0), 0);
        EXPECT_EQ(At(out.bytes, 4), row.kind);
        EXPECT_EQ(At(out.bytes, 8), row.size);
        for (const auto& [offset, value] : row.fields)
            EXPECT_EQ(At(out.bytes + 12, offset), value) << "kind " << row.kind << " offset " << offset;
        // Parts that were not set are stored as 0. A run-time list leaves a 1 in its slot instead,
        // as a mark and not as a position.
        for (const RecordPart& part : node->record->Layout().parts)
            EXPECT_EQ(At(out.bytes + 12, part.offset), part.type == RecordPartType::RuntimeList ? 1 : 0)
                << "kind " << row.kind << " part " << part.offset;
        (void)payload;
        (void)length;
        FreeDataNodes(node);
    }
    // The face of the default fonts is stored in code page 936.
    DataItem11 item;
    const uint8_t face[5] = {0xCB, 0xCE, 0xCC, 0xE5, 0};
    // The font starts at 52 in this record, and in a LOGFONTA the face name lies 28 bytes in,
    // behind five 4-byte and eight 1-byte fields. The compared bytes include the ending zero.
    EXPECT_EQ(std::memcmp(item.FixedBytes() + 52 + 28, face, 5), 0);
    // The rich-text record starts its text at 4 as a copy of the name.
    RichTextItem rich("name");
    EXPECT_STREQ(rich.Text(4), "name");
}

TEST_F(DataListTest, ThreeNodeChainWritesForwardOffsetsAndReadsBack)
{
    CDataNode* head = CreateDataNode("a.mp3", 1);
    CDataNode* second = CreateDataNode("b.txt", 4);
    CDataNode* third = CreateDataNode("c.avi", 5);
    ASSERT_TRUE(InsertDataNodeAfter(&head, head, second));
    ASSERT_TRUE(InsertDataNodeAfter(&head, second, third));
    Written first, chain;
    ASSERT_TRUE(head->WriteRecord(&first.bytes, &first.length));
    ASSERT_TRUE(WriteDataNodes(head, &chain.bytes, &chain.length));
    // The first node takes 12 + 8 + 6 = 26 bytes, the name counted with its ending zero, and the
    // second 118. The next offsets must therefore be 26, then 26 + 118 = 144, then 0: they count
    // from the start of the buffer, not from the node that holds them.
    const int size1 = first.length, size2 = 12 + 100 + 6;
    EXPECT_EQ(At(chain.bytes, 0), size1);
    EXPECT_EQ(At(chain.bytes, size1), size1 + size2);
    EXPECT_EQ(At(chain.bytes, size1 + size2), 0);
    CDataNode* read = ReadDataNodes(chain.bytes, chain.length);
    ASSERT_NE(read, nullptr);
    const int kinds[] = {1, 4, 5};
    const char* names[] = {"a.mp3", "b.txt", "c.avi"};
    int k = 0;
    for (CDataNode* n = read; n; n = n->next, ++k) {
        EXPECT_EQ(n->kind, kinds[k]);
        EXPECT_STREQ(n->record->Name(), names[k]);
        // The header stores only the way forward, so the reader has to rebuild prev; the first
        // node alone has none.
        EXPECT_EQ(n->prev == nullptr, k == 0);
    }
    EXPECT_EQ(k, 3);
    FreeDataNodes(read);
    FreeDataNodes(head);
    // An empty chain is written as nothing.
    Written empty;
    EXPECT_EQ(WriteDataNodes(nullptr, &empty.bytes, &empty.length), 1);
    EXPECT_EQ(empty.bytes, nullptr);
    EXPECT_EQ(empty.length, 0);
}

TEST_F(DataListTest, EveryKindWithAllItsPartsSurvivesWriteAndRead)
{
    for (int kind = 1; kind <= 14; ++kind) {
        CDataNode* node = FullNode(kind);
        // Writing what was read and comparing the bytes reveals a part that the reader lost or
        // changed, without the test having to know each layout.
        Written out, again;
        ASSERT_TRUE(WriteDataNodes(node, &out.bytes, &out.length)) << kind;
        CDataNode* read = ReadDataNodes(out.bytes, out.length);
        ASSERT_NE(read, nullptr) << kind;
        ASSERT_TRUE(WriteDataNodes(read, &again.bytes, &again.length));
        ASSERT_EQ(again.length, out.length) << kind;
        EXPECT_EQ(std::memcmp(again.bytes, out.bytes, size_t(out.length)), 0) << kind;
        EXPECT_STREQ(read->record->Name(), "item name");
        FreeDataNodes(read);
        FreeDataNodes(node);
    }
}

// The stored bytes of every kind, bare and with all its parts, stay what
// they were: a fingerprint (64-bit FNV-1a) and length of each form.
TEST_F(DataListTest, EveryKindWritesTheBytesItAlwaysWrote)
{
    auto fingerprint = [](const Written& w) {
        uint64_t hash = 1469598103934665603ull;
        for (int i = 0; i < w.length; ++i)
            hash = (hash ^ w.bytes[i]) * 1099511628211ull;
        return hash;
    };
    struct Row {
        int bareLength;
        uint64_t bare;
        int fullLength;
        uint64_t full;
    };
    // Row kind - 1 belongs to a kind. The bare length is 12 plus the fixed size, and the full
    // length adds the parts: kind 10 has 184 bytes bare, then 10 for the name, 6 and 11 for the
    // texts, 60 and 20 for the numbers and 26 for the child node, 317 in all. A change to FullNode
    // or to a default changes these rows as well.
    const Row rows[14] = {
        {20, 0x54a5b668f956f33aull, 30, 0x6f19cc977da18762ull},
        {20, 0x05a7a0a0e641daf9ull, 30, 0xf84793352059744dull},
        {36, 0x88d0b4f38cce002bull, 122, 0xb96b49e66ec34203ull},
        {112, 0x02ecb5359a15f220ull, 133, 0x2a9872714c9686faull},
        {28, 0xc074bc6ac2853affull, 38, 0xc8499a28c46d327bull},
        {28, 0xf2333f3f8698a69cull, 38, 0x4e4a8d6c7565b334ull},
        {28, 0x732569f347b1663dull, 38, 0x0e59ad38e0423cb9ull},
        {20, 0x873c489dfd73add9ull, 30, 0x7231a8c04471176dull},
        {64, 0x396751f3753e5fc3ull, 95, 0x304c7b45562da8b4ull},
        {184, 0x63cc01b768f04c45ull, 317, 0x772b891130873838ull},
        {160, 0xbdbea9641ebfc0e5ull, 185, 0xf630c48aeb022128ull},
        {32, 0xf803de04c8305cdbull, 94, 0x2620487356aa0c18ull},
        {176, 0xf7d1108ad8325237ull, 234, 0x25000c810220ccf7ull},
        {140, 0xdce04791382b6d9bull, 177, 0x94befc83706b6c7full},

    };
    for (int kind = 1; kind <= 14; ++kind) {
        CDataNode* bare = CreateDataNode(nullptr, kind);
        CDataNode* full = FullNode(kind);
        Written bareBytes, fullBytes;
        ASSERT_TRUE(WriteDataNodes(bare, &bareBytes.bytes, &bareBytes.length)) << kind;
        ASSERT_TRUE(WriteDataNodes(full, &fullBytes.bytes, &fullBytes.length)) << kind;
        const Row& row = rows[kind - 1];
        EXPECT_EQ(bareBytes.length, row.bareLength) << kind;
        EXPECT_EQ(fingerprint(bareBytes), row.bare) << kind;
        EXPECT_EQ(fullBytes.length, row.fullLength) << kind;
        EXPECT_EQ(fingerprint(fullBytes), row.full) << kind;
        FreeDataNodes(bare);
        FreeDataNodes(full);
    }
}

TEST_F(DataListTest, ListsOfKindsTenTwelveAndThirteen)
{
    // Kind 10: 15 and 5 numbers, the list at 160 written first.
    CDataNode* ten = FullNode(10);
    Written out10;
    // The record's own writer leaves out the node header, so the offsets here count from the start
    // of the payload.
    ASSERT_TRUE(DataItem10::Write(static_cast<DataItem10*>(ten->record), &out10.bytes, &out10.length));
    const int at160 = At(out10.bytes, 160), at156 = At(out10.bytes, 156);
    // Fifteen numbers of four bytes make 60, so the second list follows the first with nothing in
    // between.
    EXPECT_EQ(at156 - at160, 60);
    // The last of the 15 entries was filled with 14 * 3 = 42.
    EXPECT_EQ(At(out10.bytes, at160 + 4 * 14), 42);
    EXPECT_EQ(At(out10.bytes, at156), 100);
    DataItem10* back10 = DataItem10::Read(out10.bytes, out10.length);
    ASSERT_NE(back10, nullptr);
    EXPECT_EQ(back10->Numbers(160)->GetSize(), 15);
    EXPECT_EQ(back10->Numbers(156)->GetSize(), 5);
    EXPECT_EQ((*back10->Numbers(156))[4], 104u);
    EXPECT_STREQ(back10->Chain(152)->record->Name(), "child");
    // A record read on its own has no node around it and is deleted directly; the written one is
    // freed together with its node.
    delete back10;
    FreeDataNodes(ten);

    // Kind 12: three strings, the second empty.
    CDataNode* twelve = FullNode(12);
    Written out12;
    ASSERT_TRUE(DataItem12::Write(static_cast<DataItem12*>(twelve->record), &out12.bytes, &out12.length));
    const int strings = At(out12.bytes, 8);
    // The texts lie end to end, each with its zero: 6 + 1 + 6 = 13 bytes.
    EXPECT_EQ(std::memcmp(out12.bytes + strings, "first\0\0third\0", 13), 0);
    DataItem12* back12 = DataItem12::Read(out12.bytes, out12.length);
    ASSERT_NE(back12, nullptr);
    ASSERT_EQ(back12->Strings(8)->GetSize(), 3);
    EXPECT_EQ((*back12->Strings(8))[1], CString(""));
    EXPECT_EQ((*back12->Strings(8))[2], CString("third"));
    delete back12;
    FreeDataNodes(twelve);

    // Kind 13: new empty run-time lists whatever the payload held.
    CDataNode* thirteen = FullNode(13);
    // Goes into the list in memory alone; the record read back must have an empty list at 132.
    thirteen->record->Strings(132)->Add("run-time only");
    Written out13;
    ASSERT_TRUE(DataItem13::Write(static_cast<DataItem13*>(thirteen->record), &out13.bytes, &out13.length));
    // Offset 136 is the slot of the other run-time list. A reader that took the 0x7F for a
    // position would go astray here.
    out13.bytes[136] = 0x7F;
    DataItem13* back13 = DataItem13::Read(out13.bytes, out13.length);
    ASSERT_NE(back13, nullptr);
    EXPECT_EQ(back13->Strings(132)->GetSize(), 0);
    EXPECT_EQ(back13->Strings(136)->GetSize(), 0);
    EXPECT_STREQ(back13->Text(4), "four");
    delete back13;
    FreeDataNodes(thirteen);
}

TEST_F(DataListTest, ChainEditsAndTheirRefusals)
{
    CDataNode* head = nullptr;
    CDataNode* a = CreateDataNode("A", 1);
    EXPECT_EQ(InsertDataNodeAfter(&head, nullptr, a), 0); // an empty chain
    // Insertion needs a chain to work on, so the first node becomes the head by plain assignment.
    // The refused call has left it usable.
    head = a;
    CDataNode* b = CreateDataNode("B", 1);
    CDataNode* c = CreateDataNode("C", 1);
    ASSERT_TRUE(InsertDataNodeAfter(&head, a, b));
    ASSERT_TRUE(InsertDataNodeAfter(&head, b, c));
    EXPECT_EQ(InsertDataNodeAfter(&head, nullptr, a), 0); // the head again
    // Collects the names along next and checks at each link that prev points back, so a damaged
    // back link fails even when the order looks right.
    auto names = [&] {
        std::string s;
        for (CDataNode* n = head; n; n = n->next) {
            s += n->record->Name();
            if (n->next) {
                EXPECT_EQ(n->next->prev, n);
            }
        }
        return s;
    };
    ASSERT_EQ(names(), "ABC");
    // The last argument is the node that moves, the one before it the node it goes behind: A
    // behind B turns ABC into BAC, and the head must change to B.
    EXPECT_TRUE(MoveDataNodeAfter(&head, b, a)); // (head, second, first)
    EXPECT_EQ(names(), "BAC");
    // Moves that would change nothing are refused with 0, and the order must stay as it was.
    EXPECT_EQ(MoveDataNodeAfter(&head, b, a), 0); // after its own prev
    EXPECT_EQ(MoveDataNodeAfter(&head, nullptr, b), 0); // the head to the front
    EXPECT_EQ(names(), "BAC");
    EXPECT_TRUE(MoveDataNodeAfter(&head, nullptr, c));
    EXPECT_EQ(names(), "CBA");
    CDataNode* d = CreateDataNode("D", 1);
    // In a chain that has nodes, a null predecessor means the front.
    EXPECT_TRUE(InsertDataNodeAfter(&head, nullptr, d));
    EXPECT_EQ(names(), "DCBA");
    // From DCBA this takes out a middle node, then the head, then the tail; the last removal below
    // empties the chain and must set the head to null.
    EXPECT_TRUE(RemoveDataNode(&head, c));
    EXPECT_TRUE(RemoveDataNode(&head, d));
    EXPECT_TRUE(RemoveDataNode(&head, a));
    EXPECT_EQ(names(), "B");
    EXPECT_TRUE(RemoveDataNode(&head, b));
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(RemoveDataNode(&head, nullptr), 0);
}

TEST_F(DataListTest, CopiesAreDeepAndKeepNoHandleTheyDidNotMake)
{
    TextItem from("from");
    from.SetText(92, "body");
    TextItem to("old");
    ASSERT_TRUE(TextItem::Copy(&from, &to));
    // The source's text and name change after the copy was made, so a buffer shared by the two
    // records would show up in the checks.
    from.SetText(92, "changed");
    from.SetName("gone");
    EXPECT_STREQ(to.Name(), "from");
    EXPECT_STREQ(to.Text(92), "body");

    // The copy of a rich-text record does not take over the handle.
    RichTextItem rich("rich");
    rich.SetHandle(48, CreateSolidBrush(RGB(1, 2, 3)));
    RichTextItem richCopy;
    ASSERT_TRUE(RichTextItem::Copy(&rich, &richCopy));
    // With the handle copied, two records would hold the same brush, and neither could free it
    // without harming the other.
    EXPECT_EQ(richCopy.Handle(48), nullptr);
    EXPECT_STREQ(richCopy.Text(4), "rich");

    // A picture item with children of several kinds, kinds 12 to 14 among them.
    CDataList list("picture.png");
    list.SetEffect(12);
    CDataNode* children = FullNode(9);
    for (int kind : {10, 12, 13, 14, 3}) {
        // Insertion goes behind a given node, so the loop first walks to the tail to keep the
        // children in the order of the list.
        CDataNode* last = children;
        while (last->next)
            last = last->next;
        ASSERT_TRUE(InsertDataNodeAfter(&children, last, FullNode(kind)));
    }
    list.SetChildren(children);
    CDataList copy;
    ASSERT_TRUE(CDataList::Copy(&list, &copy));
    Written a, b;
    ASSERT_TRUE(CDataList::Write(&list, &a.bytes, &a.length));
    list.SetChildren(nullptr); // the copy shares nothing with the original
    ASSERT_TRUE(CDataList::Write(&copy, &b.bytes, &b.length));
    ASSERT_EQ(a.length, b.length);
    EXPECT_EQ(std::memcmp(a.bytes, b.bytes, size_t(a.length)), 0);
    EXPECT_EQ(copy.Effect(), 12);
    // Copying a record onto itself must be refused before the target is cleared, since that would
    // wipe the source too; effect and children have to survive.
    EXPECT_EQ(CDataList::Copy(&copy, &copy), 0);
    EXPECT_EQ(copy.Effect(), 12);
    EXPECT_NE(copy.Children(), nullptr);
}

TEST_F(DataListTest, ClassifierAndTextHelpers)
{
    // Kind 0 means that no kind matched. The rows mix upper and lower case and also try a name
    // without a dot, one with nothing behind the dot, one with nothing before it, and null.
    const std::pair<const char*, int> rows[] = {
        {"C:\\pics\\A.JPG", 3}, {"letter.rtf", 9}, {"notes.txt", 4}, {"movie.vob", 6}, {"sheet.xls", 8},
        {"song.mp3", 1},        {"tune.rmi", 2},   {"clip.MKV", 5},  {"anim.swf", 7},  {"a.zip", 0},
        {"noextension", 0},     {"endsindot.", 0}, {".jpg", 0},      {nullptr, 0},
    };
    for (const auto& [path, kind] : rows)
        EXPECT_EQ(GetFileItemKind(path), kind) << (path ? path : "(null)");
    EXPECT_EQ(MatchExtensionList("PNG", "*.bmp;*.png"), 1);
    // The whole extension has to match; "pn" is merely the beginning of "png".
    EXPECT_EQ(MatchExtensionList("pn", "*.bmp;*.png"), 0);
    EXPECT_EQ(MatchExtensionList(nullptr, "*.png"), 0);
    char* name = nullptr;
    // Both separators occur in the path, and the name begins behind the last of either sort.
    EXPECT_EQ(CopyFileNameOfPath("C:\\folder/sub\\file.txt", &name), 1);
    EXPECT_STREQ(name, "file.txt");
    delete[] name;
    // A path without a folder part gives 0. At this point `name` still holds the pointer freed
    // above, so the failing call must also set it to null.
    EXPECT_EQ(CopyFileNameOfPath("file.txt", &name), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(SafeAtoi("42"), 42);
    EXPECT_EQ(SafeAtoi(nullptr), 0);
}

// Every reader, given every truncation of a valid buffer and every single
// byte mutation of it, either fails cleanly or builds a chain that writes
// back; the sanitizers watch for reads outside the buffer and for leaks.
TEST_F(DataListTest, TruncatedAndMutatedBuffersFailCleanly)
{
    CDataList list("picture.png");
    CDataNode* children = FullNode(10);
    for (int kind : {12, 13, 4, 9, 11, 14, 3}) {
        CDataNode* last = children;
        while (last->next)
            last = last->next;
        ASSERT_TRUE(InsertDataNodeAfter(&children, last, FullNode(kind)));
    }
    list.SetChildren(children);
    CDataNode* top = CreateDataNode(nullptr, 3);
    // The node gets a deep copy, so `top` can be freed as soon as its bytes are written while
    // `list` keeps its own children.
    ASSERT_TRUE(CDataList::Copy(&list, static_cast<CDataList*>(top->record)));
    Written full;
    ASSERT_TRUE(WriteDataNodes(top, &full.bytes, &full.length));
    FreeDataNodes(top);

    // The failures below are provoked on purpose, so their reports are kept quiet; the counter
    // still runs, and the last check relies on it.
    SetAssertionReportsQuiet(true);
    const unsigned long reportsBefore = AssertionReportCount();
    auto attempt = [](const BYTE* bytes, int length) {
        // A heap block of exactly this length lets the sanitizer notice a read behind the end,
        // which inside the larger buffer would land on valid bytes.
        std::vector<BYTE> copy(bytes, bytes + length); // exactly `length` readable bytes
        CDataNode* read = ReadDataNodes(copy.data(), length);
        // A changed buffer may still be well formed, so being accepted is no error; whatever is
        // accepted must be complete enough to be written again.
        if (read) {
            Written again;
            EXPECT_TRUE(WriteDataNodes(read, &again.bytes, &again.length));
            FreeDataNodes(read);
        }
        return read != nullptr;
    };
    int accepted = 0;
    for (int length = 0; length < full.length; ++length)
        accepted += attempt(full.bytes, length);
    EXPECT_EQ(accepted, 0); // no proper prefix holds the whole tree
    std::vector<BYTE> mutated(full.bytes, full.bytes + full.length);
    for (int at = 0; at < full.length; ++at) {
        // The four values are worked out before the byte is first changed. 0xFF can turn a field
        // negative, 0x7F in its top byte makes it huge, and the flipped lowest bit moves a length
        // or an offset by one.
        for (BYTE value : {BYTE(0x00), BYTE(0xFF), BYTE(0x7F), BYTE(mutated[size_t(at)] ^ 0x01)}) {
            const BYTE keep = mutated[size_t(at)];
            mutated[size_t(at)] = value;
            attempt(mutated.data(), full.length);
            // The byte is put back, so each attempt differs from the valid buffer in one place.
            mutated[size_t(at)] = keep;
        }
    }
    // The record readers on their own payloads.
    const std::function<DataRecord*(const BYTE*, int)> readers[] = {
        [](const BYTE* p, int n) -> DataRecord* { return DataItem10::Read(p, n); },
        [](const BYTE* p, int n) -> DataRecord* { return DataItem12::Read(p, n); },
        [](const BYTE* p, int n) -> DataRecord* { return DataItem13::Read(p, n); },
        [](const BYTE* p, int n) -> DataRecord* { return CDataList::Read(p, n); },
    };
    // In the same order as `readers`: entry k of both tables belongs together.
    const int kinds[] = {10, 12, 13, 3};
    for (int k = 0; k < 4; ++k) {
        CDataNode* node = FullNode(kinds[k]);
        Written item;
        ASSERT_TRUE(node->WriteRecord(&item.bytes, &item.length));
        FreeDataNodes(node);
        // WriteRecord puts the 12-byte node header in front, but these readers expect the payload
        // alone.
        const int payload = item.length - 12;
        for (int length = 0; length <= payload; ++length) {
            std::vector<BYTE> copy(item.bytes + 12, item.bytes + 12 + length);
            // A refused payload gives null, which delete ignores. At length 0 the vector is empty
            // and its data() may be null, so the readers must cope with that too.
            delete readers[k](copy.data(), length);
        }
        std::vector<BYTE> changed(item.bytes + 12, item.bytes + item.length);
        for (int at = 0; at < payload; ++at) {
            const BYTE keep = changed[size_t(at)];
            changed[size_t(at)] = 0xFF;
            delete readers[k](changed.data(), payload);
            // 0x10 in the low byte of a field that was 0 makes it 16, a position inside the fixed
            // part of these four kinds: an offset that passes a plain range check but points at
            // the wrong bytes.
            changed[size_t(at)] = 0x10;
            delete readers[k](changed.data(), payload);
            changed[size_t(at)] = keep;
        }
    }
    // The setting outlives the test, so it is put back for those that follow in the same process.
    SetAssertionReportsQuiet(false);
    EXPECT_GT(AssertionReportCount(), reportsBefore); // the failures were reported
}

} // namespace
