// The media library file: the bare array of 588-byte library records in
// list order, no header (count = size / 588). A folder's entries name its
// identifier as their parent and follow it, so the tree comes back from
// the order and the identifiers alone. Reading checks every record.
#pragma once

#include "ReUse/kvtTimeline/ProjectRecords.h"

#include <cstdint>
#include <vector>

// The longest name or path a record holds: its field less the terminator.
constexpr int kLibraryTextRoom = 259;

// True for a record the library can show: an identifier of 32 hexadecimal
// digits, a folder flag of 0 or 1, and a name and a path that end inside
// their fields.
bool IsWellFormedLibraryRecord(const MediaLibItem& record);

// The well-formed records of a file image in file order; malformed records
// and an incomplete tail are passed over.
std::vector<MediaLibItem> ReadLibraryImage(const uint8_t* data, size_t size);

// True when a file image can be merged into the library: whole records
// only, each of them well formed (an empty image merges nothing).
bool IsMergeableLibraryImage(const uint8_t* data, size_t size);

// Where each record hangs: the index of the nearest earlier folder whose
// identifier is the record's parent identifier, or -1 for the top level
// (no parent, or none such before it).
std::vector<int> FindLibraryParents(const std::vector<MediaLibItem>& records);

// Replaces the file with the records through a temporary file and a
// rename; false, with the old file kept, when the write failed.
bool WriteLibraryFile(const CString& path, const std::vector<MediaLibItem>& records);

// A new record identifier: a GUID text without its dashes.
CString NewLibraryIdentifier();

// The text cut to at most `room` bytes, at the end of a whole UTF-8
// character.
CString CutAtWholeCharacter(const CString& text, int room);
