/*
 * Runs the tools page, a picker of named tool tiles whose clicks come back through two static
 * callbacks. A click records the tool in g_nCurrentTool; a double click on the text or shape tool
 * puts a canvas-sized layer on the current document through AddLayer, for a shape after the
 * gallery has given its index in the shape library. A shape layer that exists already is edited in
 * place through dialogs, and the views are told when it changed.
 */
#include "Vidmeld/ImageEditor/Vidmeld_Tools.h"

#include "ReUse/EncryptAppDataManager_VideoEditor.h"
#include "ReUse/GdiplusDrawing/ResourceImage.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Panels/CalloutProperty.h"
#include "Vidmeld/Panels/CalloutStyle.h"
#include "Vidmeld/Panels/Callout_SelShapeDlg.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

int g_nCurrentTool = 0;
int g_nCurrentShape = 0;

namespace {

// The whole canvas of a document as the rectangle AddLayer takes.
RECT CanvasRect(const CVidmeldProjMan& doc) { return {0, 0, doc.m_nWidth, doc.m_nHeight}; }

} // namespace

BEGIN_MESSAGE_MAP(CVidmeld_Tools, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CVidmeld_Tools::CVidmeld_Tools(CWnd* parent) : CDialog(IDD_TOOLS, parent), m_picker(nullptr) {}

CVidmeld_Tools::~CVidmeld_Tools()
{
    // The array holds untyped pointers, so the cast is what makes the Image destructor run.
    // Entries of pictures that failed to load are null, which delete accepts. GDI+ must still be
    // running here.
    for (void* image : m_arrToolImages)
        delete static_cast<Gdiplus::Image*>(image);
}

CVidmeldProjMan* CVidmeld_Tools::CurrentDocument()
{
    return g_pCurVidmeldProjMan;
}

void CVidmeld_Tools::LoadToolNames(const CString& path)
{
    m_arrToolNames.RemoveAll();
    ReadEncryptedTextLines(path, "\r\n", m_arrToolNames);
    for (INT_PTR i = 0; i < m_arrToolNames.GetSize(); ++i) {
        CString line = m_arrToolNames[i];
        line.Trim();
        if (line.IsEmpty() || line.Left(2) == "//")
            m_arrToolNames.RemoveAt(i--);
    }
}

BOOL CVidmeld_Tools::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_arrItemLists.RemoveAll();
    m_arrItemLists.Add(&m_arrToolNames);
    CString folder = m_strProgramFolder;
    if (folder.IsEmpty())
        if (CQorEditorApp* app = QorApp())
            folder = app->m_strProgramFolder;
    LoadToolNames(folder + "\\toolsinit.dat");

    m_picker.m_nGap = 2;
    m_picker.m_nMode = 4;
    m_picker.m_nCols = 1;
    m_picker.m_nRows = 6;
    if (CQorEditorApp* app = QorApp()) {
        m_picker.m_clrBack1 = app->m_clrLightGrey;
        m_picker.m_clrBack2 = app->m_clrMidGrey;
    }
    m_picker.m_clrCell = Gdiplus::Color(255, 64, 64, 64);
    m_picker.m_pNameLists = &m_arrItemLists;
    // Each tool's tile shows its picture beside its name.
    if (m_arrToolImages.GetSize() == 0)
        for (UINT id : {IDP_TOOL_SELECT, IDP_TOOL_MOVE, IDP_TOOL_RESIZE, IDP_TOOL_ROTATE, IDP_TOOL_TEXT,
                        IDP_TOOL_SHAPE}) {
            // A picture that fails to load still adds a null entry, so the later ones keep their
            // index: the text picture stays at 4 and the shape picture at 5, the tool ids of those
            // layers.
            Gdiplus::Image* picture = nullptr;
            if (!LoadResourceImage(id, "png", &picture))
                picture = nullptr;
            m_arrToolImages.Add(picture);
        }
    m_picker.m_pImages = &m_arrToolImages;
    m_picker.m_pfnClick = &CVidmeld_Tools::ToolClicked;
    m_picker.m_pfnDblClick = &CVidmeld_Tools::ToolDoubleClicked;
    m_picker.m_pUserData = this;
    m_picker.Create(IDD_SELECT, this);
    CRect client;
    GetClientRect(&client);
    m_picker.MoveWindow(&client, FALSE);
    m_picker.ShowWindow(SW_SHOW);
    return TRUE;
}

void CVidmeld_Tools::OnSize(UINT, int cx, int cy)
{
    // A size message can arrive before OnInitDialog has created the picker's window.
    if (!m_picker.GetSafeHwnd())
        return;
    m_picker.MoveWindow(0, 0, cx, cy, FALSE);
    m_picker.Invalidate(TRUE);
}

void CVidmeld_Tools::OnPaint()
{
    // The picker covers the page.
    CPaintDC dc(this);
}

void CVidmeld_Tools::ToolClicked(void* page)
{
    // The cast is valid because OnInitDialog sets m_pUserData to this page.
    auto* self = static_cast<CVidmeld_Tools*>(page);
    self->OnToolClick(self->m_picker.m_nSelected);
}

void CVidmeld_Tools::ToolDoubleClicked(void* page)
{
    auto* self = static_cast<CVidmeld_Tools*>(page);
    self->OnToolDoubleClick(self->m_picker.m_nSelected);
}

void CVidmeld_Tools::OnToolClick(int item)
{
    if (CurrentDocument())
        g_nCurrentTool = item;
}

void CVidmeld_Tools::OnToolDoubleClick(int item)
{
    // Without a document the views are first asked for a new one. The add methods then fetch the
    // current document again, so if there is still none they return 0 and add nothing.
    if (!CurrentDocument())
        if (CQorEditorApp* app = QorApp())
            app->m_projManager.NotifyViews(kMsgNewLayerProject, 0, 0);
    if (item == kTextTool)
        AddTextLayer();
    else if (item == kShapeTool)
        AddShapeLayer();
}

int CVidmeld_Tools::AddTextLayer()
{
    CVidmeldProjMan* doc = CurrentDocument();
    if (!doc)
        return 0;
    LayerDesc desc;
    desc.kind = 2;
    desc.toolId = kTextTool;
    desc.rectA = desc.rectB = CanvasRect(*doc);
    desc.name = "Text";
    desc.data = "Text";
    doc->AddLayer(desc);
    return 1;
}

int CVidmeld_Tools::AddShapeLayer()
{
    CVidmeldProjMan* doc = CurrentDocument();
    CQorEditorApp* app = QorApp();
    if (!doc || !app)
        return 0;
    CCallout_SelShapeDlg gallery(this);
    gallery.m_pShapeColumns = &app->m_projManager.m_shapeColumns;
    if (gallery.DoModal() != IDOK)
        return 0;
    const int k = gallery.m_nSelShape;
    // The document's own shape library, else the application's.
    const CStringArray* ids = doc->m_pShapeKindIds ? doc->m_pShapeKindIds : &app->m_projManager.m_shapeIds;
    // Chosen by the same test as the identifiers, so that k indexes both lists of one library. A
    // document with identifiers may still have no paths, or fewer of them, which is why the path
    // is checked separately below.
    const CStringArray* paths = doc->m_pShapeKindIds ? doc->m_pShapePaths : &app->m_projManager.m_shapePaths;
    if (k < 0 || k >= ids->GetSize())
        return 0;
    g_nCurrentShape = k;
    // The record names its shape and holds its path, as a loaded one does
    // (so that the first save writes what every later save writes).
    CalloutItem shape;
    shape.record.SetKindIdentifier(ids->GetAt(k).Left(36));
    // A new shape is white with a black outline and black text: a zeroed
    // record would fill it with the text's own black.
    shape.record.SetU32<156>(kNewShapeFill);
    shape.record.SetTextColour(RGB(0, 0, 0));
    if (paths && k < paths->GetSize())
        shape.SetSvgPath(paths->GetAt(k));
    LayerDesc desc;
    desc.kind = 1;
    desc.toolId = kShapeTool;
    desc.rectA = desc.rectB = CanvasRect(*doc);
    desc.name = "Shape";
    // Points at a local, so it is good only until this method returns. The length given with it is
    // that of the record, not of the whole CalloutItem.
    desc.data = &shape;
    desc.dataLength = static_cast<int32_t>(CalloutRecord::kSize);
    doc->AddLayer(desc);
    return 1;
}

bool CVidmeld_Tools::EditShapeLayer(ImageLayer* layer, CWnd* parent)
{
    if (!layer || layer->nKind != 1 || !layer->pData)
        return false;
    auto* shape = static_cast<CalloutItem*>(layer->pData);
    // A text callout's text and font, a picture callout's picture first;
    // then the properties.
    bool changed = EditCalloutContent(*shape, parent);
    PercentRect rect{layer->rcPos[0], layer->rcPos[1], layer->rcPos[2], layer->rcPos[3]};
    CCalloutProperty property(parent);
    property.PrimeFrom(*shape, rect);
    if (property.DoModal() == IDOK) {
        property.StoreInto(*shape, rect);
        layer->rcPos[0] = rect.x;
        layer->rcPos[1] = rect.y;
        layer->rcPos[2] = rect.width;
        layer->rcPos[3] = rect.height;
        changed = true;
    }
    if (!changed)
        return false;
    // One notice covers both dialogs, sent after the layer holds its final values.
    if (CQorEditorApp* app = QorApp())
        app->m_projManager.NotifyViews(kMsgDecorChanged, 0, 0);
    return true;
}
