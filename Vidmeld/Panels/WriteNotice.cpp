// The panels' word on a file that could not be written (WriteNotice.h).
#include "Vidmeld/Panels/WriteNotice.h"

#include "Platform/Afx/AfxWin.h"
#include "Vidmeld/res/resource.h"

bool NoticeWrite(BOOL written)
{
    if (written)
        return true;
    CString text;
    text.LoadString(IDS_WRITE_FAILED);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return false;
}
