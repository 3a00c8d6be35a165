/*
 * Turns the decoration lists of a project into byte images and back. Writers put records and texts
 * behind one another through a ByteWriter; readers walk the same order with a ByteReader, append
 * to the caller's list and drop an item that was only partly read. Plain record lists share two
 * counted-record templates, while items with texts, pictures or keys have loops of their own. As
 * there are no offsets or separators, a writer and its reader must change together, field by
 * field.
 */
#include "DecorationFiles.h"

#include "ByteStream.h"

#include <algorithm>
#include <utility>

namespace {

// Room for count more items, but never for more than the image can hold.
template <class Item> void ReserveFor(std::vector<Item>& list, int32_t count, size_t fitting)
{
    // The count comes from the image, so it is capped by what can follow: a count of 1000000 with
    // 960 bytes left of 96-byte records reserves room for 10.
    if (count > 0)
        list.reserve(list.size() + std::min(static_cast<size_t>(count), fitting));
}

// int32 count, then the records in list order.
template <class Item, class RecordOf> ByteImage WriteCountedRecords(const std::vector<Item>& list, RecordOf recordOf)
{
    ByteImage out;
    ByteWriter writer(out);
    writer.WriteI32(static_cast<int32_t>(list.size()));
    for (const Item& item : list)
        writer.WriteRecord(recordOf(item));
    return out;
}

// Appends the whole records that follow the count; false without a count.
template <class Item, class RecordOf>
bool ReadCountedRecords(ByteReader& reader, std::vector<Item>& list, RecordOf recordOf)
{
    int32_t count;
    if (!reader.ReadI32(count))
        return false;
    // sizeof does not run recordOf; on a returned reference it gives the size of the record
    // itself.
    ReserveFor(list, count, reader.Remaining() / sizeof(recordOf(std::declval<Item&>())));
    for (int32_t i = 0; i < count; ++i) {
        // The record is read in place at the end of the list, so a failed read must take the new
        // item off again; the whole records before it stay and the result is still true.
        if (!reader.ReadRecord(recordOf(list.emplace_back()))) {
            list.pop_back();
            break;
        }
    }
    return true;
}

// A text of exactly length bytes; false when the image holds fewer.
bool ReadText(ByteReader& reader, int32_t length, CString& text)
{
    if (length <= 0) {
        text.Empty();
        return true;
    }
    // Checked before the buffer is made, so an oversized length costs no memory; length is
    // positive here, which keeps the cast exact.
    if (static_cast<size_t>(length) > reader.Remaining())
        return false;
    std::string bytes(static_cast<size_t>(length), '\0');
    reader.Read(bytes.data(), bytes.size());
    text = CString(bytes);
    return true;
}

// Writes bare bytes without length or terminator; the reader must learn the length elsewhere, as
// ReadMarkerList does from the marker record.
void WriteText(ByteWriter& writer, const CString& text)
{
    writer.Write(text.GetString(), static_cast<size_t>(text.GetLength()));
}

bool ReadLengthAndText(ByteReader& reader, CString& text)
{
    int32_t length;
    return reader.ReadI32(length) && ReadText(reader, length, text);
}

void WriteLengthAndText(ByteWriter& writer, const CString& text)
{
    writer.WriteI32(text.GetLength());
    WriteText(writer, text);
}

} // namespace

ByteImage WriteCalloutList(const std::vector<CalloutItem>& list)
{
    return WriteCountedRecords(list, [](const CalloutItem& item) -> const CalloutRecord& { return item.record; });
}

bool ReadCalloutList(const uint8_t* data, size_t size, std::vector<CalloutItem>& list)
{
    ByteReader reader(data, size);
    return ReadCountedRecords(reader, list, [](CalloutItem& item) -> CalloutRecord& { return item.record; });
}

CString CalloutTextsPath(const CString& calloutListPath)
{
    // A dot starts an extension only behind the last separator: "C:\p\list.cot" has dot 9 and
    // separator 4 and becomes "C:\p\list.cotx", while "C:\a.b\list" has dot 4 and separator 6 and
    // just gets the ending added. With neither character both are -1 and the path is kept whole.
    int dot = calloutListPath.ReverseFind('.');
    int separator = std::max(calloutListPath.ReverseFind('\\'), calloutListPath.ReverseFind('/'));
    CString base = dot > separator ? calloutListPath.Left(dot) : calloutListPath;
    return base + ".cotx";
}

ByteImage WriteCalloutTexts(const std::vector<CalloutItem>& list)
{
    ByteImage out;
    ByteWriter writer(out);
    writer.WriteI32(static_cast<int32_t>(list.size()));
    for (const CalloutItem& item : list) {
        // Start and identifier are repeated here so that ReadCalloutTexts can tell whether an
        // entry still belongs to the callout at its place.
        writer.WriteI64(item.record.Start());
        writer.WriteI32(item.record.Identifier());
        WriteLengthAndText(writer, item.name);
        WriteLengthAndText(writer, item.text);
        WriteLengthAndText(writer, item.picturePath);
        WriteLengthAndText(writer, item.svgPath);
    }
    return out;
}

void ReadCalloutTexts(const uint8_t* data, size_t size, std::vector<CalloutItem>& list, size_t first)
{
    ByteReader reader(data, size);
    int32_t count;
    if (!reader.ReadI32(count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        int64_t start;
        int32_t identifier;
        CString name, text, picturePath, svgPath;
        // The whole entry is read into locals first: a cut entry then changes no callout, and a
        // skipped one still leaves the reader at the next entry.
        if (!reader.ReadI64(start) || !reader.ReadI32(identifier) || !ReadLengthAndText(reader, name) ||
            !ReadLengthAndText(reader, text) || !ReadLengthAndText(reader, picturePath) ||
            !ReadLengthAndText(reader, svgPath))
            return;
        // Entries pair by position, not by search: with first 2, entry 0 goes to list[2] and entry
        // 1 to list[3].
        size_t index = first + static_cast<size_t>(i);
        if (index >= list.size())
            return;
        CalloutItem& item = list[index];
        if (item.record.Start() != start || item.record.Identifier() != identifier)
            continue;
        item.name = name;
        item.text = text;
        item.picturePath = picturePath;
        item.svgPath = svgPath;
    }
}

ByteImage WriteTransitionList(const std::vector<TransitionRecord>& list)
{
    return WriteCountedRecords(list, [](const TransitionRecord& r) -> const TransitionRecord& { return r; });
}

bool ReadTransitionList(const uint8_t* data, size_t size, std::vector<TransitionRecord>& list)
{
    ByteReader reader(data, size);
    return ReadCountedRecords(reader, list, [](TransitionRecord& r) -> TransitionRecord& { return r; });
}

ByteImage WritePairList(const std::vector<PairRecord>& list)
{
    return WriteCountedRecords(list, [](const PairRecord& r) -> const PairRecord& { return r; });
}

bool ReadPairList(const uint8_t* data, size_t size, std::vector<PairRecord>& list)
{
    ByteReader reader(data, size);
    return ReadCountedRecords(reader, list, [](PairRecord& r) -> PairRecord& { return r; });
}

namespace {

// Decides the count, the stored pictures and the record tokens alike; the three must agree, or
// pictures would go to the wrong records.
bool HasTablePicture(const CursorEffectItem& item)
{
    return item.picture && !item.picture->png.empty();
}

// The picture table behind the cursor decoration records: the count, then
// each picture's PNG bytes after their int32 size, in record order.
void SaveCursorPictureTable(ByteWriter& writer, const std::vector<CursorEffectItem>& list)
{
    int32_t pictures = 0;
    for (const CursorEffectItem& item : list)
        pictures += HasTablePicture(item) ? 1 : 0;
    writer.WriteI32(pictures);
    for (const CursorEffectItem& item : list) {
        if (!HasTablePicture(item))
            continue;
        writer.WriteI32(static_cast<int32_t>(item.picture->png.size()));
        writer.Write(item.picture->png.data(), item.picture->png.size());
    }
}

// The pictures of the table at the reader's position, up to the first that
// cannot be read.
std::vector<CursorPicturePtr> LoadCursorPictureTable(ByteReader& reader)
{
    std::vector<CursorPicturePtr> pictures;
    int32_t pictureCount;
    if (!reader.ReadI32(pictureCount))
        return pictures;
    for (int32_t i = 0; i < pictureCount; ++i) {
        int32_t pngSize;
        // Pictures have no offsets, so a bad size ends the table: where the next one starts cannot
        // be known.
        if (!reader.ReadI32(pngSize) || pngSize <= 0 || static_cast<size_t>(pngSize) > reader.Remaining())
            break;
        auto picture = std::make_shared<DecorationCursorPicture>();
        picture->png.resize(static_cast<size_t>(pngSize));
        reader.Read(picture->png.data(), picture->png.size());
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

} // namespace

ByteImage WriteCursorEffectList(const std::vector<CursorEffectItem>& list)
{
    ByteImage out = WriteCountedRecords(list, [](const CursorEffectItem& item) {
        // A changed copy is written because the list stays untouched. The reader deals out
        // pictures by non-zero token, so the token depends on whether this item puts a picture
        // into the table.
        CursorEffectRecord record = item.record;
        record.SetCursorPictureToken(SlotToken(record.CursorPictureToken(), HasTablePicture(item)));
        return record;
    });
    ByteWriter writer(out);
    SaveCursorPictureTable(writer, list);
    return out;
}

bool ReadCursorEffectList(const uint8_t* data, size_t size, std::vector<CursorEffectItem>& list)
{
    ByteReader reader(data, size);
    // Items already in the list must not receive pictures from this image.
    size_t first = list.size();
    if (!ReadCountedRecords(reader, list, [](CursorEffectItem& item) -> CursorEffectRecord& { return item.record; }))
        return false;

    // The picture table lies right after the records that the count announces.
    int32_t count = 0;
    // A second reader fetches the count again, since ReadCountedRecords keeps it to itself. The
    // announced count places the table, not the records read: 3 records put it at 4 + 96 * 3 =
    // 292. The product is 64-bit so that a large count cannot wrap.
    ByteReader(data, size).ReadI32(count);
    std::vector<CursorPicturePtr> pictures;
    if (count >= 0 && reader.Seek(4 + 96 * static_cast<uint64_t>(count)))
        pictures = LoadCursorPictureTable(reader);
    size_t next = 0;
    // Only a non-zero token uses up a picture: tokens 7, 0, 9 with two pictures give them to the
    // first and third record. When pictures run out, the remaining records get none.
    for (size_t i = first; i < list.size() && next < pictures.size(); ++i) {
        if (list[i].record.CursorPictureToken() != 0)
            list[i].picture = pictures[next++];
    }
    return true;
}

ByteImage WriteCaptionList(const std::vector<CaptionItem>& list)
{
    ByteImage out;
    ByteWriter writer(out);
    writer.WriteI32(static_cast<int32_t>(list.size()));
    for (const CaptionItem& item : list) {
        writer.WriteRecord(item.RecordForFile());
        WriteLengthAndText(writer, item.text);
    }
    return out;
}

bool ReadCaptionList(const uint8_t* data, size_t size, std::vector<CaptionItem>& list)
{
    ByteReader reader(data, size);
    int32_t count;
    if (!reader.ReadI32(count) || count <= 0)
        return false;
    // The smallest caption is a record and the 4-byte length of an empty text.
    ReserveFor(list, count, reader.Remaining() / (CaptionRecord::kSize + 4));
    for (int32_t i = 0; i < count; ++i) {
        CaptionItem& item = list.emplace_back();
        if (!reader.ReadRecord(item.record) || !ReadLengthAndText(reader, item.text)) {
            list.pop_back();
            break;
        }
    }
    return true;
}

ByteImage WriteMarkerList(const std::vector<MarkerItem>& list)
{
    ByteImage out;
    ByteWriter writer(out);
    for (const MarkerItem& item : list) {
        writer.WriteRecord(item.RecordForFile());
        WriteText(writer, item.name);
        WriteText(writer, item.memo);
    }
    return out;
}

void ReadMarkerList(const uint8_t* data, size_t size, std::vector<MarkerItem>& list)
{
    ByteReader reader(data, size);
    for (;;) {
        // There is no count, so each round starts an item on trial; at the end of the image the
        // read fails and the unfilled item is removed.
        MarkerItem& item = list.emplace_back();
        if (!reader.ReadRecord(item.record) || !ReadText(reader, item.record.NameLength(), item.name) ||
            !ReadText(reader, item.record.MemoLength(), item.memo)) {
            list.pop_back();
            return;
        }
    }
}

ByteImage WriteClipBinList(const std::vector<ClipBinItem>& list)
{
    ByteImage out;
    ByteWriter writer(out);
    for (const ClipBinItem& item : list)
        writer.WriteRecord(item);
    return out;
}

void ReadClipBinList(const uint8_t* data, size_t size, std::vector<ClipBinItem>& list)
{
    ByteReader reader(data, size);
    ClipBinItem item;
    while (reader.ReadRecord(item))
        list.push_back(item);
}

ByteImage WriteZoomPanList(const std::vector<ZoomPanItem>& list)
{
    ByteImage out;
    ByteWriter writer(out);
    for (const ZoomPanItem& entry : list) {
        writer.WriteRecord(entry.RecordForFile());
        for (const ZoomPanKeyItem& key : entry.keys) {
            writer.WriteRecord(key.RecordForFile());
            // The block has no length of its own; ReadZoomPanList takes it from the key record's
            // ParamSize.
            if (key.params)
                writer.Write(key.params->data(), key.params->size());
        }
    }
    return out;
}

void ReadZoomPanList(const uint8_t* data, size_t size, std::vector<ZoomPanItem>& list)
{
    ByteReader reader(data, size);
    for (;;) {
        ZoomPanItem entry;
        if (!reader.ReadRecord(entry.record))
            return;
        int32_t keyCount = entry.record.KeyCount();
        if (keyCount <= 0 || keyCount > kMaxZoomPanKeys)
            continue;
        bool cut = false;
        for (int32_t k = 0; k < keyCount && !cut; ++k) {
            ZoomPanKeyItem key;
            int32_t paramSize = 0;
            cut = !reader.ReadRecord(key.record);
            // paramSize is taken only from a record that was read; 0 or less means that no block
            // follows.
            if (!cut && (paramSize = key.record.ParamSize()) > 0) {
                cut = static_cast<size_t>(paramSize) > reader.Remaining();
                if (!cut) {
                    key.params = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(paramSize));
                    reader.Read(key.params->data(), key.params->size());
                }
            }
            if (!cut)
                entry.keys.push_back(std::move(key));
        }
        // Whole keys read before a cut are kept, so this comes before the return; the record's
        // KeyCount can then be larger than keys.size().
        if (!entry.keys.empty())
            list.push_back(std::move(entry));
        if (cut)
            return;
    }
}
