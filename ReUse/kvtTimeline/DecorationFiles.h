// The decoration list files of a project folder as byte images. Readers
// append to the list they are given, take only what the image holds (a
// count or length larger than what remains ends the reading there) and never
// follow a stored pointer value; writers write the records with their kept
// pointer tokens.
//
// - callouts ".cot", transitions ".tsn", pair list: int32 count, records;
// - cursor decorations ".cse": the same for 96-byte records, then int32
//   picture count and per picture int32 size and the PNG bytes; picture i
//   belongs to the i-th record whose picture slot is non-zero;
// - captions ".cap": int32 count, per caption the record, int32 text length
//   and the text;
// - markers ".mrk": per marker the record, its name and its memo, to the end;
// - zoom-and-pan ".spe": per entry the record and its keys, each key followed
//   by its parameter block, to the end;
// - clip bin ".clx": the bare array of items, as many as the size holds;
// - callout texts (beside ".cot", see CalloutTextsPath): int32 count, per
//   callout int64 start, int32 identifier, then name, text, picture path and
//   SVG path data, each as int32 length and bytes.
#pragma once

#include "ProjectModel.h"

using ByteImage = std::vector<uint8_t>;

ByteImage WriteCalloutList(const std::vector<CalloutItem>& list);
bool ReadCalloutList(const uint8_t* data, size_t size, std::vector<CalloutItem>& list);

// The texts of callouts that the callout list file does not carry.
CString CalloutTextsPath(const CString& calloutListPath);
ByteImage WriteCalloutTexts(const std::vector<CalloutItem>& list);
// Gives the callouts from index first on their texts, entry by entry, where
// the entry's start and identifier match the callout's.
void ReadCalloutTexts(const uint8_t* data, size_t size, std::vector<CalloutItem>& list, size_t first);

ByteImage WriteTransitionList(const std::vector<TransitionRecord>& list);
bool ReadTransitionList(const uint8_t* data, size_t size, std::vector<TransitionRecord>& list);

ByteImage WritePairList(const std::vector<PairRecord>& list);
bool ReadPairList(const uint8_t* data, size_t size, std::vector<PairRecord>& list);

// A record has a picture in the table when it holds a picture with PNG bytes.
ByteImage WriteCursorEffectList(const std::vector<CursorEffectItem>& list);
// Appended records get new pictures holding the PNG bytes (no bitmap yet).
bool ReadCursorEffectList(const uint8_t* data, size_t size, std::vector<CursorEffectItem>& list);

ByteImage WriteCaptionList(const std::vector<CaptionItem>& list);
// False when the image has no count or a count of 0.
bool ReadCaptionList(const uint8_t* data, size_t size, std::vector<CaptionItem>& list);

ByteImage WriteMarkerList(const std::vector<MarkerItem>& list);
void ReadMarkerList(const uint8_t* data, size_t size, std::vector<MarkerItem>& list);

ByteImage WriteClipBinList(const std::vector<ClipBinItem>& list);
void ReadClipBinList(const uint8_t* data, size_t size, std::vector<ClipBinItem>& list);

ByteImage WriteZoomPanList(const std::vector<ZoomPanItem>& list);
// An entry with no keys, or with more than kMaxZoomPanKeys, is skipped.
void ReadZoomPanList(const uint8_t* data, size_t size, std::vector<ZoomPanItem>& list);
constexpr int32_t kMaxZoomPanKeys = 10000;
