/*
 * Turns a picture file into a layer of the current image document and reports it to a timeline
 * window. The file is decoded and checked first, so a bad one changes nothing. Without a current
 * document one is made at the picture's size, and the picture becomes its background layer.
 */
#include "Vidmeld/Views/AddToLayers.h"
#include "Vidmeld/Shell/ResourceText.h"

#include "ReUse/FolderPaths.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/kvtTimeline/ProjectMessages.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Shell/QorEditorDlg.h"
#include "Vidmeld/res/resource.h"

#include <cstring>
#include <memory>

namespace {

// A new current document of the picture's size on white, with the shape
// list of the application's manager.
void MakeDocument(int width, int height)
{
    auto* document = new CVidmeldProjMan();
    // The library's kind identifiers and path data (its second column holds
    // the shapes' names).
    document->AttachShapeLibrary();
    // The document is listed only once it has its name and size, so code that walks the list finds
    // it complete.
    const CString name = CVidmeldProjMan::NewDocumentName(LoadText(IDS_UNTITLED));
    document->m_pszName = new char[name.GetLength() + 1];
    std::memcpy(document->m_pszName, name.GetString(), name.GetLength() + 1);
    document->m_nWidth = width;
    document->m_nHeight = height;
    document->m_crBackground = 0xFFFFFFFF;
    g_arrVidmeldProjMans.Add(document);
    g_pCurVidmeldProjMan = document;
}

} // namespace

void FillPendingRecord(PendingFileRecord* pending, signed char kind, const CString& path)
{
    if (!pending)
        return;
    // The old text must be null or come from new[]. The stored length leaves out the terminator,
    // which is copied too.
    delete[] pending->text;
    const int length = path.GetLength();
    pending->text = new char[length + 1];
    std::memcpy(pending->text, path.GetString(), length + 1);
    pending->length = length;
    pending->kind = kind;
}

BOOL AddFileToLayers(const CString& path, PendingFileRecord* pending, HWND timelineWnd)
{
    std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(path));
    if (!picture || picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0) {
        AfxMessageBox(LoadText(IDS_NOT_A_PICTURE), MB_OK);
        return FALSE;
    }
    const int width = static_cast<int>(picture->GetWidth()), height = static_cast<int>(picture->GetHeight());
    CString layerName;
    if (!g_pCurVidmeldProjMan) {
        MakeDocument(width, height);
        layerName = LoadText(IDS_LAYER_BACKGROUND);
    } else {
        layerName = GetFileTitleOfPath(path);
    }
    // AddLayer copies both the name and the picture, so these locals may end with this function.
    LayerDesc layer;
    layer.kind = 0;
    layer.toolId = -1;
    layer.rectA = RECT{0, 0, width, height};
    layer.rectB = layer.rectA;
    layer.name = layerName;
    layer.data = picture.get();
    g_pCurVidmeldProjMan->AddLayer(layer);
    if (timelineWnd) {
        // The record is filled before the message goes out, because SendMessage runs the window's
        // handler before it returns and the handler can already read the record.
        FillPendingRecord(pending, 1, path);
        ::SendMessageA(timelineWnd, kMsgLayerAdded, 0, 0);
    }
    return TRUE;
}
