// Files dropped on windows: a window that accepts files (DragAcceptFiles,
// WS_EX_ACCEPTFILES) receives WM_DROPFILES with a drop handle that lists
// the files and the point of the drop; the receiver frees it.
#pragma once

#include "Platform/Window/WinUser.h"

#include <string>
#include <vector>

DECLARE_HANDLE(HDROP);

void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFFFFFF: the number of files; a null buffer: the length of the
// name; else copies the name (cut to the buffer) and returns its length.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
#define DragQueryFile DragQueryFileA
// The client point of the drop; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);

// Posts WM_DROPFILES to the window accepting files at a screen point (the
// window there or its nearest ancestor that accepts them); false when none
// does.
bool DropFilesAt(POINT screen, const std::vector<std::string>& paths);
