// Shared pieces of the pane and picker tests: a clip's one-colour picture,
// the three-layer image document and the answer to the program's message
// box.
#pragma once

#include "Platform/Window/DialogDriver.h"
#include "ReUse/kvtTimeline/GdiplusPictures.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/TipDlg.h"
#include "Vidmeld/res/resource.h"

#include <memory>
#include <string>

namespace panetest {

// A clip picture of w x h pixels in one colour.
inline PicturePtr Solid(int w, int h, Gdiplus::Color colour) {
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppARGB);
  Gdiplus::Graphics(bitmap.get()).Clear(colour);
  return std::make_shared<GdiplusClipPicture>(std::move(bitmap));
}

// Bottom to top: an image layer "Photo" showing the picture, a shape layer
// "Arrow" and a text layer "Title".
inline void AddThreeLayers(CVidmeldProjMan &document, Gdiplus::Image *picture) {
  LayerDesc image;
  image.name = "Photo";
  image.data = picture;
  document.AddLayer(image);
  LayerDesc shape;
  shape.kind = 1;
  shape.name = "Arrow";
  document.AddLayer(shape);
  LayerDesc text;
  text.kind = 2;
  text.name = "Title";
  text.data = "Hello";
  document.AddLayer(text);
}

// Answers the next message box with its OK button; the text it showed
// lands in the string handed back.
inline std::shared_ptr<std::string> AnswerMessageBox(DialogDriver &dialogs) {
  auto text = std::make_shared<std::string>();
  dialogs.AnswerDialog(IDD_TIPDLG)
      .Do([text](HWND window) {
        if (auto *box =
                dynamic_cast<CTipDlg *>(CWnd::FromHandlePermanent(window)))
          for (INT_PTR i = 0; i < box->m_arrLines.GetSize(); ++i)
            *text += box->m_arrLines[i].str();
      })
      .Press(IDC_TIP_OK);
  return text;
}

} // namespace panetest
