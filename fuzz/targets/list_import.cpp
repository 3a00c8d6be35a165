// Importing a text file into a report list: with and without headings, by
// column names (row separator and field separator from the input's first
// bytes) and as a tab-separated table. The first input byte picks the way.
#include "fuzz/FuzzSupport.h"

#include "ReUse/ControlHelper.h"

#include "Platform/Afx/AfxListControls.h"
#include "Platform/Afx/AfxWin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize)
{
    const fuzzing::Selected in = fuzzing::Select(input, inputSize);
    const CString path(fuzzing::WriteScratchFile("list.txt", in.data, in.size).c_str());
    static CWnd* parent = [] {
        auto* window = new CWnd;
        window->CreateEx(0, "STATIC", "", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0);
        return window;
    }();
    CListCtrl list;
    list.Create(LVS_REPORT, CRect(0, 0, 180, 90), parent, 1);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    list.InsertColumn(1, "Type", LVCFMT_LEFT, 80);
    const BOOL headings = (in.selector & 2) != 0, replace = (in.selector & 4) != 0;
    CUIntArray columns;
    columns.Add(1);
    columns.Add(0);
    columns.Add(7);
    if (in.selector & 1)
        ImportListFromTabFile(&list, columns, headings, replace, path);
    else
        ImportListFromFile(&list, columns, headings, replace, "\n", ",", path);
    for (int row = 0; row < list.GetItemCount(); ++row)
        for (int column = 0; column < 3; ++column)
            (void)list.GetItemText(row, column);
    list.DestroyWindow();
    return 0;
}
