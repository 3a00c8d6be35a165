// The labelled-slider parameter panel: a borderless child that an owner
// fills with rows, each a label and a control editing a value that lives in
// the owner's own record. Values are written at once; the owner hears of
// slider and colour changes by message.
#pragma once

#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

#include "Platform/Afx/AfxDialog.h"

#include <cstdint>
#include <memory>
#include <vector>

// To the panel's parent: wParam kPanelSliderNotice, lParam the row id (0
// after "Defaut").
constexpr UINT kMsgPanelChanged = WM_USER + 3009;
constexpr UINT kPanelSliderNotice = WM_USER + 3012;
// To the parent: a colour row changed; lParam the swatch's window.
constexpr UINT kMsgPanelColourChanged = WM_USER + 3011;
// To the parent: "Return" was pressed; the panel hides itself after it.
constexpr UINT kMsgPanelReturn = WM_USER + 9001;

// Row kinds.
enum PanelRowKind {
    kRowInteger = 0,
    kRowFloat = 1,
    kRowYesNo = 2,
    kRowClick = 3,
    kRowRotateClockwise = 4,
    kRowRotateAnticlockwise = 5,
    kRowColour = 6,
    kRowAlignment = 7,
    kRowFont = 10,
    kRowPictureFile = 11,
    kRowPicturePicker = 12,
};

// How a row's value is stored in the owner's record: a row reads and
// writes only its own bytes. kValueFloat is a float row's (position / 100);
// kValueFloatWhole a whole-number row over a float field.
enum PanelValueType { kValueInt32, kValueUInt8, kValueFloat, kValueFloatWhole };

// The owner's modal picture picker that a picker row runs.
class CPanelPicturePicker {
public:
    virtual ~CPanelPicturePicker() = default;
    // Runs the picker; IDOK when a picture was chosen.
    virtual INT_PTR RunPicker(CWnd* parent) = 0;
    // The picture currently chosen (the picker's), or null.
    virtual Gdiplus::Image* CurrentPicture() = 0;
    // Called after a choice was made.
    virtual void OnChosen() = 0;
};

class CImageEffectConfigDlg : public CDialog {
public:
    static constexpr int kMaxRows = 100;
    static constexpr int kFirstId = 20000;

    CImageEffectConfigDlg();
    ~CImageEffectConfigDlg() override;

    // Kind 0 (whole number) or 1 (float shown times 100); the slider runs
    // over min..max (kind 1: min x 100..max x 100). Returns the row's id,
    // 0 when the panel holds its 100 rows.
    int AddSliderRow(const CString& name, int min, int max, void* value, int kind, void* reserved,
                     PanelValueType storage = kValueInt32);
    // Kinds 2 to 12: for kind 11 the value is the owner's CString, for kind
    // 12 a CPanelPicturePicker. Returns the id, 0 when full.
    int AddButtonRow(const CString& name, void* value, int kind, PanelValueType storage = kValueInt32);
    // Choice rows have no control: nothing is added and the result is 0.
    int AddChoiceRow(const CString& name, const CStringArray& choices, int* value, int reserved);
    void ClearRows();
    // Moves "Defaut" and "Return" to 15 pixels above the bottom edge.
    void PlaceButtons();

    // The values as the panel reads them.
    static int ReadValue(const void* value, PanelValueType storage);
    static void WriteValue(void* value, PanelValueType storage, int position);

    // Set before the window is created.
    Gdiplus::Color m_clrBackground{255, 114, 114, 114};
    COLORREF m_clrText = RGB(220, 220, 220);
    int m_nMargin = 10;
    int m_nLabelWidth = 160;
    int m_nGap = 20;
    int m_bShowButtons = 0;
    CString m_strPickCursor;

    struct SliderRow {
        CString label;
        void* value = nullptr;
        PanelValueType storage = kValueInt32;
        int kind = kRowInteger;
        uint32_t initial = 0;
        std::unique_ptr<CBitSlider> control;
        int id = 0;
        void* reserved = nullptr;
    };
    struct ButtonRow {
        CString label;
        void* value = nullptr;
        PanelValueType storage = kValueInt32;
        uint32_t initial = 0;
        std::unique_ptr<CxSkinButton_VideoEditor> control;
        int id = 0;
        int kind = 0;
    };
    std::vector<SliderRow> m_sliders;
    std::vector<ButtonRow> m_buttons;
    int m_nNextId = kFirstId;
    CRect m_rcWork;
    CRect m_rcNextRow;

    static const char* const kAlignmentNames[9];

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnSliderMoved(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void TakeWorkRect();
    void ResetNextRow();
    CRect TakeRowRect();
    void ClickButtonRow(ButtonRow& row);
    void RestoreDefaults();
    CxSkinButton_VideoEditor m_btnDefault, m_btnReturn;
    std::unique_ptr<CBitItem> m_pThumb, m_pChannel, m_pChannelFilled;
    CString m_strPickedPath;
};
