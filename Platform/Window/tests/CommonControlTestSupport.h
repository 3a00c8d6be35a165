// Shared pieces of the common-control tests: a parent window that records
// the notifications its controls send, and pixel reads of a rendered window.
#pragma once

#include "Platform/Window/CommCtrl.h"
#include "WindowTestSupport.h"
#include "tests/support/TextCheck.h"

#include <functional>
#include <vector>

// One WM_NOTIFY as the parent saw it; the list-view fields are read only
// for the LVN_ codes that carry an NMLISTVIEW.
struct Note {
    UINT code;
    HWND from;
    int item = -1;
    int subItem = 0;
    UINT newState = 0;
    UINT oldState = 0;
};

inline bool CarriesListView(UINT code)
{
    return code == LVN_ITEMCHANGING || code == LVN_ITEMCHANGED || code == LVN_INSERTITEM || code == LVN_DELETEITEM
        || code == LVN_COLUMNCLICK || code == LVN_BEGINDRAG || code == NM_CLICK || code == NM_DBLCLK
        || code == NM_RCLICK;
}

class CommonControlTest : public WindowTest {
protected:
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
    void SetUp() override
    {
        WindowTest::SetUp();
        parent = Top(50, 50, 400, 300, WS_POPUP | WS_VISIBLE);
        Handlers()[{parent, WM_NOTIFY}] = [this](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            Note note{header->code, header->hwndFrom};
            if (CarriesListView(header->code) && GetWindowClassIs(header->hwndFrom, WC_LISTVIEWA)) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
                note.item = nm->iItem;
                note.subItem = nm->iSubItem;
                note.newState = nm->uNewState;
                note.oldState = nm->uOldState;
            }
            notes.push_back(note);
            return onNotify ? onNotify(header) : 0;
        };
    }

    static bool GetWindowClassIs(HWND window, const char* name)
    {
        char buffer[64] = "";
        GetClassNameA(window, buffer, sizeof buffer);
        return std::string(buffer) == name;
    }

    std::vector<UINT> Codes(std::initializer_list<UINT> only = {}) const
    {
        std::vector<UINT> out;
        for (const Note& n : notes)
            if (only.size() == 0 || std::find(only.begin(), only.end(), n.code) != only.end())
                out.push_back(n.code);
        return out;
    }

    COLORREF PixelAt(HWND window, int x, int y)
    {
        driver.Pump();
        UpdateWindow(window);
        WindowPicture picture;
        EXPECT_TRUE(RenderWindow(GetAncestor(window, GA_ROOT), &picture));
        POINT p{x, y};
        ClientToScreen(window, &p);
        return picture.PixelAtScreen(p);
    }

    HWND parent = nullptr;
    std::vector<Note> notes;
    std::function<LRESULT(NMHDR*)> onNotify;
};
