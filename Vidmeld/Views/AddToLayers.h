// Add to layers, shared by the clip bin and the media library: a picture
// file becomes a new image layer on top of the current image document (a
// new document, named after "Untitled", when there is none), and the
// timeline pane hears of it.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/WinTypes.h"

struct PendingFileRecord;

// Replaces the record's text with a new heap copy of the path and sets its
// kind; nothing without a record.
void FillPendingRecord(PendingFileRecord* pending, signed char kind, const CString& path);

// Adds the picture as a layer. With a timeline pane window the pending
// record then holds kind 1 and the path, and the pane gets WM_USER+680.
// FALSE, with no layer and no document made, when the file is no picture
// (the user is told so).
BOOL AddFileToLayers(const CString& path, PendingFileRecord* pending, HWND timelineWnd);
