// File access at offsets: stateless helpers over kernel file handles.
//
// Conventions shared by every function here:
// - Offsets are signed 32-bit: 0 is the start, -1 the end (append), a
//   positive value that many bytes from the start, any other negative value
//   leaves the position where the open put it (the start).
// - A read size of 0 means the file's full length (not the length after the
//   offset; a read from an offset simply stops at the end).
// - A null buffer on a read asks for the size only: the byte count receives
//   the file's full length and nothing is read.
// - Every open shares reading and writing with other openers.
// - Writes never truncate; only the copies, the clear functions,
//   CreateEmptyFile and WriteFileAtLocked (when asked) set a file's end.
// - Buffers that ReadFileFromOffset, ReadWholeFile and ReadLengthPrefixedBlock
//   allocate belong to the caller, who releases them with delete[].
// - Plain out values are pointers (may be null); in-out values are references.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinFile.h"

#include <functional>
#include <vector>

// Opening: a handle positioned by the offset convention, or null.
HANDLE OpenFileForRead(LPCSTR path, LONG offset);
// Creates a missing file; falls back to a read-only handle (through which
// writes write nothing) when writing is refused.
HANDLE OpenFileForWrite(LPCSTR path, LONG offset);

// TRUE for an existing file or folder, a pattern that matches anything, or a
// text with a scheme of two or more letters before its first ":" (a web
// address), which is not looked up. A path ending in a separator is FALSE.
BOOL FileExists(LPCSTR path);
// Size in bytes (low 32 bits); 0 for a missing or unopenable file.
DWORD GetFileLength(LPCSTR path);

BOOL ReadFileAt(LPCSTR path, LPVOID buffer, LONG offset, DWORD size, DWORD* bytesRead);
// The offset argument plus the bytes written (for the append offset -1 that
// is the bytes written minus one); -1 on failure.
LONG WriteFileAt(LPCSTR path, LPCVOID buffer, LONG offset, DWORD size, DWORD* bytesWritten);
// Reads from the offset to the end into a new buffer. FALSE (buffer left
// untouched) for an empty or missing file, an offset at or past the end, a
// negative offset, or a failed read.
BOOL ReadFileFromOffset(LPCSTR path, BYTE** buffer, LONG offset, DWORD* bytesRead);
// The whole file in a new buffer; FALSE (size 0, buffer untouched) when
// nothing could be read.
BOOL ReadWholeFile(const CString& path, DWORD* size, BYTE** buffer);
// Appends at the end; always 1.
int AppendBlockToFile(const CString& path, DWORD size, LPCVOID buffer);
// Append, or write at the start without truncating; both return the bytes
// written.
DWORD AppendStringToFile(LPCSTR path, const CString& text);
DWORD WriteStringToFile(LPCSTR path, const CString& text);
// Creates the file, or empties an existing one.
BOOL CreateEmptyFile(LPCSTR path);
// Empties the file (creating a missing one): 1, or -1 when it cannot be opened.
int ClearFile(LPCSTR path);
// Waits up to about 20 s (steps of 300 ms on the platform clock) for the
// file to appear.
BOOL WaitForFile(LPCSTR path);
// Clears the read-only attribute, then deletes.
BOOL ForceDeleteFile(LPCSTR path);
// Replaces a file's contents through a temporary file beside it that then
// takes the file's place, so a failed write never destroys the old file.
// With keepContents the temporary starts as a copy of the file (for writes
// that change only part of it). write fills the temporary and returns FALSE
// when it failed; the file is then left as it was.
BOOL RewriteFileSafely(LPCSTR path, BOOL keepContents, const std::function<BOOL(LPCSTR temporary)>& write);
// Moves a file over another (replacing it): a rename, or, to another file
// system, a copy beside the target that then takes its place and the
// source's removal. FALSE, with the target as it was, when it failed. TRUE
// once the target holds the source's contents, even when the source could
// not be removed afterwards (it is then left as it was).
BOOL MoveFileIntoPlace(LPCSTR from, LPCSTR to);
// One file of a set that is replaced together: its path, and the writer of
// its temporary file (empty: the file is removed).
struct FileReplacement {
    CString path;
    std::function<BOOL(LPCSTR temporary)> write;
};
// Replaces the files together: each is written to a temporary file beside
// it first, and only when all are written do they take their places, the
// last one last; when one cannot, those already replaced get their old
// contents back. FALSE, with every file as it was, when a write or a
// replacement failed; an old file that could not take its place again is
// left beside it (an "old" temporary file in its folder), never removed.
BOOL RewriteFilesTogether(const std::vector<FileReplacement>& files);

// Kept handles: the first call opens the file (handle null), later calls go
// on through the handle, the caller closes it.
// With a handle, a positive offset moves from the start; 0 and -1 continue
// where the handle stands. A failed read closes the handle and gives null.
HANDLE ReadFromOpenFile(HANDLE handle, LPCSTR path, LPVOID buffer, LONG offset, DWORD size, DWORD* bytesRead);
// With a handle the write goes where the handle stands; the bytes written
// are added to offset.
HANDLE WriteToOpenFile(HANDLE handle, LPCSTR path, LPCVOID buffer, LONG& offset, DWORD size, DWORD* bytesWritten);
// Reads a length field of fieldWidth bytes (1 to 4, little-endian, replacing
// only the low bytes of length) at the running offset, then that many bytes
// into a new zero-terminated buffer. A length of 0 gives a null buffer; a
// corrupt length (negative, or longer than what remains of the file) gives a
// null buffer and length 0. The offset advances by what was read.
HANDLE ReadLengthPrefixedBlock(HANDLE& keptHandle, const CString& path, LONG& offset, int fieldWidth,
                               int& length, BYTE*& buffer);
// The result of CloseHandle; 0 for a null handle.
BOOL CloseFileHandle(HANDLE handle);

// The process-wide kept write handle: the first call opens the file at the
// offset, later calls ignore path and offset and write where it stands.
// Returns the offset plus the bytes written; 0 on failure.
LONG WriteToKeptFile(LPCSTR path, LPCVOID buffer, LONG offset, DWORD size, DWORD* bytesWritten);
// Closes the kept write handle but keeps it stored; 0 when there is none.
BOOL CloseKeptFile();
// Forgets the kept write handle without closing it; 1.
int ResetKeptFile();

// Copies length bytes, 20 MB a pass (inside the kernel where it can, else
// through one buffer), and ends the target after them. A missing or empty
// source copies nothing and gives TRUE; FALSE when a write fell short, or
// when a read failed (the partial copy is then taken back: a target the copy
// created is removed, another is ended where the copy began).
BOOL CopyFileRange(const CString& target, LONG targetOffset, const CString& source, LONG sourceOffset, LONG length);
// Copies from the source offset to the source's end and ends the target
// after the copied bytes. A negative target offset appends. FALSE for an
// empty or missing source, a negative source offset, a short write or a
// failed read (taken back as for CopyFileRange).
BOOL CopyFileTail(const CString& target, const CString& source, LONG targetOffset, LONG sourceOffset);

// Locked access through exclusive byte-range locks that fail at once.
// 1 success, 0 failure (a missing file, which the read does not create),
// -2 lock refused.
int ReadFileAtLocked(LPCSTR path, LPVOID buffer, LONG offset, DWORD size, DWORD* bytesRead);
// Offset plus bytes written; -1 failure; -2 lock refused. A non-zero endFile
// ends the file right after the written bytes.
LONG WriteFileAtLocked(LPCSTR path, LPCVOID buffer, LONG offset, DWORD size, DWORD* bytesWritten, BOOL endFile);
// 1 success, -1 open failure, -2 lock refused.
int ClearFileLocked(LPCSTR path);
