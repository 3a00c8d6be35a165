// The tools page of the task-page container: a thumbnail picker of the
// editor's tools (names from "\toolsinit.dat", each tile with its picture). A click makes a tool the
// current one, which the object canvas consults; a double click applies it
// to the current image document: item 4 adds a text layer, item 5 a shape
// layer chosen from the shape library. Without a document a double click
// first asks the main window for a new one (WM_USER+4101).
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxColl.h"
#include "Vidmeld/Shell/SelectDlg.h"

class CVidmeldProjMan;
struct ImageLayer;

// The current tool (picker index) and the library index of the last shape
// added through the shape tool; the container resets both on page switches.
extern int g_nCurrentTool;
extern int g_nCurrentShape;

class CVidmeld_Tools : public CDialog {
public:
    // Items of the two tools that add layers.
    static constexpr int kTextTool = 4;
    static constexpr int kShapeTool = 5;
    // The fill of a new shape layer: opaque white.
    static constexpr uint32_t kNewShapeFill = 0xFFFFFFFFu;

    explicit CVidmeld_Tools(CWnd* parent = nullptr);
    ~CVidmeld_Tools() override;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    // Reads the tool names from the enciphered file, without empty lines and
    // lines that begin with "//" (both after trimming).
    void LoadToolNames(const CString& path);
    void OnToolClick(int item);
    void OnToolDoubleClick(int item);
    // Adds the text layer "Text"; 0 without a current document.
    int AddTextLayer();
    // Asks for a shape of the library and adds it as a shape layer; 1 when
    // a layer was added.
    int AddShapeLayer();
    // Edits a shape layer's record: a text callout's text and font, a
    // picture callout's picture, then the callout property dialog (its
    // name, place, duration, text, font, picture, hotspot). True, after
    // WM_USER+685 to the views, when the layer changed.
    static bool EditShapeLayer(ImageLayer* layer, CWnd* parent);

    CPtrArray m_arrItemLists;
    CStringArray m_arrToolNames;
    CPtrArray m_arrToolImages; // the tiles' pictures (Gdiplus::Image*, owned)
    CSelectDlg m_picker;
    // The program folder holding "toolsinit.dat"; the application's when empty.
    CString m_strProgramFolder;

protected:
    static CVidmeldProjMan* CurrentDocument();
    static void ToolClicked(void* page);
    static void ToolDoubleClicked(void* page);

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
