// The object canvas over the picture, in the centre of the main window: it
// shows the current image document. Editing the layers with the mouse
// comes with the canvas's own base.
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CDrawingObjDlg : public CDialog {
public:
    explicit CDrawingObjDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    // Draws the canvas: the grey ground and the document's visible layers.
    void DrawCanvas(CDC* dc);

protected:
    afx_msg void OnPaint();
    afx_msg LRESULT OnRepaintRect(WPARAM, LPARAM lParam);
    afx_msg LRESULT OnLayerSelected(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
