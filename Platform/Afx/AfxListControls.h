// The class library's wrappers of the list controls: CListBox, CComboBox,
// CScrollBar, CSliderCtrl and CProgressCtrl, each a thin CWnd over its
// window class's messages.
//
// - Owner-drawn list boxes and combo boxes draw, measure, compare and
//   delete their items through the virtual DrawItem, MeasureItem,
//   CompareItem and DeleteItem: the WM_DRAWITEM, WM_MEASUREITEM,
//   WM_COMPAREITEM and WM_DELETEITEM their parent receives for them are
//   reflected to the control, and the parent's own handlers do not run.
// - NM_CUSTOMDRAW of a slider reaches ON_NOTIFY_REFLECT in its map.
#pragma once

#include "Platform/Afx/AfxBasicControls.h"
#include "Platform/Window/ListControls.h"

// What the owner-drawn item wrappers share: the reflection of the four
// item messages to the virtual functions.
class COwnerDrawList : public CBasicControl {
public:
    // The empty defaults let a control override just the steps it needs; OnChildNotify still
    // reports the message as handled.
    virtual void DrawItem(LPDRAWITEMSTRUCT item) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT item) {}
    // Negative, 0 or positive as the first item sorts before, with or after
    // the second; the default keeps the order of arrival.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT item) { return 0; }
    virtual void DeleteItem(LPDELETEITEMSTRUCT item) {}
    // Overrides that call this with a null result are fine: the answer is then simply not stored.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// Most calls pass the control's own answer through, so a failure shows up as LB_ERR (-1) and not
// as an exception. Indexes are zero-based.
class CListBox : public COwnerDrawList {
public:
    CListBox() = default;
    // The styles decide much of what later calls do: sorting, multiple selection, owner drawing
    // and tab stops are all chosen here.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl("ListBox", nullptr, style, rect, parent, id);
    }

    int GetCount() const { return Int(LB_GETCOUNT); }
    int GetTopIndex() const { return Int(LB_GETTOPINDEX); }
    int SetTopIndex(int index) { return Int(LB_SETTOPINDEX, static_cast<WPARAM>(index)); }
    // Bypasses Int so that a 64-bit value keeps its upper half. A failure reads as LB_ERR with all
    // bits set, which a stored -1 would match too.
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data) { return Int(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)); }
    // A failed lookup gives the pointer form of -1, not null, so a null test alone does not catch
    // a bad index.
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    // The list box keeps the bare pointer value and does not free it; the caller must keep the
    // object alive while the item refers to it.
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    int GetItemRect(int index, LPRECT rect) const
    {
        return Int(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
    }
    // The nearest item; `outside` tells whether the point is off every item.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;
    // The height travels in the low word of lParam. The index matters only for a list with
    // variable item heights; otherwise it should be 0.
    int SetItemHeight(int index, UINT height) { return Int(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)); }
    int GetItemHeight(int index) const { return Int(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)); }
    // Positive when the item is selected, 0 when it is not, LB_ERR on failure, so compare with > 0
    // before using it as a truth value.
    int GetSel(int index) const { return Int(LB_GETSEL, static_cast<WPARAM>(index)); }
    // No buffer size is passed, so the buffer must hold GetTextLen(index) + 1 characters. The
    // CString overload sizes its own.
    int GetText(int index, LPTSTR buffer) const { return Int(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)); }
    void GetText(int index, CString& text) const;
    int GetTextLen(int index) const { return Int(LB_GETTEXTLEN, static_cast<WPARAM>(index)); }
    // The stops are in dialog units, not pixels, and take effect only in a list created with
    // LBS_USETABSTOPS.
    BOOL SetTabStops(int count, const int* stops)
    {
        return static_cast<BOOL>(SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)));
    }

    // For single-selection lists, LB_ERR means nothing is selected. Multiple-selection lists
    // should be read with GetSelCount and GetSelItems.
    int GetCurSel() const { return Int(LB_GETCURSEL); }
    // Passing -1 clears the selection; the LB_ERR returned in that case is not a failure.
    int SetCurSel(int index) { return Int(LB_SETCURSEL, static_cast<WPARAM>(index)); }
    // For multiple-selection lists. Unlike its neighbours, this message takes the flag in wParam
    // and the index in lParam; index -1 applies the flag to every item.
    int SetSel(int index, BOOL select = TRUE) { return Int(LB_SETSEL, static_cast<WPARAM>(select), index); }
    int GetCaretIndex() const { return Int(LB_GETCARETINDEX); }
    int SetCaretIndex(int index, BOOL scroll = TRUE) { return Int(LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll); }
    int GetSelCount() const { return Int(LB_GETSELCOUNT); }
    // Writes at most max indexes into the caller's array and returns how many were written. Call
    // GetSelCount first to size it.
    int GetSelItems(int max, LPINT items) const { return Int(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items)); }
    int SelItemRange(BOOL select, int first, int last)
    {
        // Both ends share one lParam, 16 bits each: items 2 to 5 are sent as 0x00050002. Indexes
        // above 65535 do not fit.
        return Int(LB_SELITEMRANGE, static_cast<WPARAM>(select), MAKELPARAM(first, last));
    }
    void SetAnchorIndex(int index) { SendMessage(LB_SETANCHORINDEX, static_cast<WPARAM>(index)); }
    int GetAnchorIndex() const { return Int(LB_GETANCHORINDEX); }

    // Returns the index the item landed at, which in a sorted list need not be the last one. Use
    // that index for SetItemData.
    int AddString(LPCTSTR text) { return Int(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    // Returns the number of items left. Items after the deleted one move down by one, so a loop
    // that deletes several should run from the end.
    int DeleteString(UINT index) { return Int(LB_DELETESTRING, index); }
    // Index -1 appends. Unlike AddString, this does not sort, even in a list with the sort style.
    int InsertString(int index, LPCTSTR text) { return Int(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // Matches the beginning of an item, ignoring case. The search begins after start and wraps
    // round to it, so -1 searches the whole list from the top.
    int FindString(int start, LPCTSTR text) const { return Int(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
    int FindStringExact(int start, LPCTSTR text) const
    {
        return Int(LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text));
    }
    int SelectString(int start, LPCTSTR text) { return Int(LB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
    // Reserves memory ahead of a large fill; it adds no items. The bytes are for the strings of
    // all the items together.
    int InitStorage(int items, UINT bytes) { return Int(LB_INITSTORAGE, static_cast<WPARAM>(items), bytes); }

private:
    // Narrows the result to int, which suits counts, indexes and error codes. Item data must not
    // go through it, since a pointer would be cut on 64-bit builds.
    int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return static_cast<int>(SendMessage(message, wParam, lParam));
    }
};

// Mirrors CListBox with the CB_ messages; failures come back as CB_ERR (-1). The edit calls need a
// style that has an edit field.
class CComboBox : public COwnerDrawList {
public:
    CComboBox() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl("ComboBox", nullptr, style, rect, parent, id);
    }

    int GetCount() const { return Int(CB_GETCOUNT); }
    int GetCurSel() const { return Int(CB_GETCURSEL); }
    int SetCurSel(int index) { return Int(CB_SETCURSEL, static_cast<WPARAM>(index)); }
    // Packs the start in the low word and the end, one past the last selected character, in the
    // high word.
    DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
    // Limits what the user can type; text already in the field or set by the program is not cut.
    BOOL LimitText(int chars) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(chars))); }
    // The positions are packed as 16-bit words, so (0, -1) becomes 0xFFFF0000, which selects the
    // whole text.
    BOOL SetEditSel(int start, int end) { return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end))); }
    // Kept at full width, as in CListBox, so pointers survive the trip.
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data) { return Int(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)); }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    // The buffer must hold GetLBTextLen(index) + 1 characters, as no size is sent.
    int GetLBText(int index, LPTSTR buffer) const { return Int(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)); }
    void GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const { return Int(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)); }
    // Index -1 is the selection field.
    int SetItemHeight(int index, UINT height) { return Int(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)); }
    int GetItemHeight(int index) const { return Int(CB_GETITEMHEIGHT, static_cast<WPARAM>(index)); }
    int SetExtendedUI(BOOL extended = TRUE) { return Int(CB_SETEXTENDEDUI, static_cast<WPARAM>(extended)); }
    BOOL GetExtendedUI() const { return static_cast<BOOL>(SendMessage(CB_GETEXTENDEDUI)); }
    // The rectangle is in screen coordinates, so convert it before using it with client positions.
    void GetDroppedControlRect(LPRECT rect) const { SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
    // Sets a minimum: the list is never narrower than the combo box itself, whatever width is
    // given.
    int SetDroppedWidth(UINT width) { return Int(CB_SETDROPPEDWIDTH, width); }
    int GetDroppedWidth() const { return Int(CB_GETDROPPEDWIDTH); }
    int GetTopIndex() const { return Int(CB_GETTOPINDEX); }
    int SetTopIndex(int index) { return Int(CB_SETTOPINDEX, static_cast<WPARAM>(index)); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show)); }

    int AddString(LPCTSTR text) { return Int(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
    int DeleteString(UINT index) { return Int(CB_DELETESTRING, index); }
    int InsertString(int index, LPCTSTR text) { return Int(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int FindString(int start, LPCTSTR text) const { return Int(CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
    int FindStringExact(int start, LPCTSTR text) const
    {
        return Int(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text));
    }
    // On a match it also selects the item and copies its text to the selection field; without one
    // the selection stays as it was.
    int SelectString(int start, LPCTSTR text) { return Int(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)); }
    int InitStorage(int items, UINT bytes) { return Int(CB_INITSTORAGE, static_cast<WPARAM>(items), bytes); }

private:
    int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return static_cast<int>(SendMessage(message, wParam, lParam));
    }
};

// Uses the scroll bar functions with SB_CTL, because the window is itself the bar and not a window
// with bars along its edges.
class CScrollBar : public CBasicControl {
public:
    CScrollBar() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl("ScrollBar", nullptr, style, rect, parent, id);
    }

    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    // Returns the previous position, not the new one.
    int SetScrollPos(int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
    void GetScrollRange(LPINT minPos, LPINT maxPos) const { ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos); }
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw); }
    void ShowScrollBar(BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, show); }
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
    BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int GetScrollLimit() const;
    // Passes the structure on untouched, so the caller must set cbSize first, which SetScrollInfo
    // and GetScrollInfo do for theirs.
    BOOL GetScrollBarInfo(PSCROLLBARINFO info) const { return ::GetScrollBarInfo(m_hWnd, OBJID_CLIENT, info); }
};

// Wraps the trackbar. Its messages mostly carry a redraw flag in wParam and the value in lParam.
class CSliderCtrl : public CBasicControl {
public:
    CSliderCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl(TRACKBAR_CLASS, nullptr, style, rect, parent, id);
    }

    int GetLineSize() const { return Int(TBM_GETLINESIZE); }
    int SetLineSize(int size) { return Int(TBM_SETLINESIZE, 0, size); }
    int GetPageSize() const { return Int(TBM_GETPAGESIZE); }
    int SetPageSize(int size) { return Int(TBM_SETPAGESIZE, 0, size); }
    int GetRangeMax() const { return Int(TBM_GETRANGEMAX); }
    int GetRangeMin() const { return Int(TBM_GETRANGEMIN); }
    void GetRange(int& minPos, int& maxPos) const
    {
        minPos = GetRangeMin();
        maxPos = GetRangeMax();
    }
    void SetRangeMin(int minPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minPos); }
    void SetRangeMax(int maxPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maxPos); }
    void SetRange(int minPos, int maxPos, BOOL redraw = FALSE)
    {
        // Only the second call may redraw, so the slider is not painted with the new minimum and
        // the old maximum.
        SetRangeMin(minPos, FALSE);
        SetRangeMax(maxPos, redraw);
    }
    void GetSelection(int& minPos, int& maxPos) const
    {
        minPos = Int(TBM_GETSELSTART);
        maxPos = Int(TBM_GETSELEND);
    }
    void SetSelection(int minPos, int maxPos)
    {
        // Redraw is held back until the end is set as well. The selection shows only in a slider
        // with TBS_ENABLESELRANGE.
        SendMessage(TBM_SETSELSTART, FALSE, minPos);
        SendMessage(TBM_SETSELEND, TRUE, maxPos);
    }
    void ClearSel(BOOL redraw = FALSE) { SendMessage(TBM_CLEARSEL, static_cast<WPARAM>(redraw)); }
    void GetChannelRect(LPRECT rect) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    void GetThumbRect(LPRECT rect) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    int GetPos() const { return Int(TBM_GETPOS); }
    // TRUE asks for a redraw, so the thumb moves at once.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    UINT GetNumTics() const { return static_cast<UINT>(SendMessage(TBM_GETNUMTICS)); }
    // Gives the tic's position in the slider's range, while GetTicPos gives its place in client
    // coordinates.
    int GetTic(int index) const { return Int(TBM_GETTIC, static_cast<WPARAM>(index)); }
    int GetTicPos(int index) const { return Int(TBM_GETTICPOS, static_cast<WPARAM>(index)); }
    BOOL SetTic(int pos) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, pos)); }
    // Needs TBS_AUTOTICKS. A frequency of 5 over the range 0 to 20 puts tics at 5, 10 and 15
    // between the two ends.
    void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }
    void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, static_cast<WPARAM>(redraw)); }
    int GetThumbLength() const { return Int(TBM_GETTHUMBLENGTH); }
    void SetThumbLength(int length) { SendMessage(TBM_SETTHUMBLENGTH, static_cast<WPARAM>(length)); }

private:
    int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return static_cast<int>(SendMessage(message, wParam, lParam));
    }
};

class CProgressCtrl : public CBasicControl {
public:
    CProgressCtrl() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateControl(PROGRESS_CLASS, nullptr, style, rect, parent, id);
    }

    // Both limits are packed into one lParam, 16 bits each: 0 to 100 is sent as 0x00640000. Use
    // SetRange32 for larger values.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void GetRange(int& lower, int& upper) const
    {
        PBRANGE range{};
        // The limits are read from the structure because the message's return value carries just
        // one of them.
        SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        lower = range.iLow;
        upper = range.iHigh;
    }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    // This, SetPos and StepIt return the position before the change.
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    // Advances by the SetStep amount and starts again from the minimum when it passes the maximum.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
    COLORREF SetBarColor(COLORREF colour) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, colour)); }
    COLORREF SetBkColor(COLORREF colour) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, colour)); }
};
