// The image document keeps each image layer's picture scaled to the sizes it
// is drawn at as a thumbnail: a kept thumbnail gives the pixels scaling the
// picture would, and no edit of the layer leaves an old one on screen, in
// the document and in the timeline pane that shows them.
#include "Platform/Window/HeadlessRender.h"
#include "Platform/Window/TestDriver.h"
#include "Vidmeld/ImageEditor/VidmeldProjMan.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/Views/TimelineDlg.h"
#include "Vidmeld/res/resource.h"
#include "tests/support/AppHost.h"
#include "tests/support/TextCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using Gdiplus::Color;

// A 640 x 360 picture of four coloured bands, so that scaling shows.
std::unique_ptr<Gdiplus::Bitmap> Bands(const Color &first) {
  auto picture =
      std::make_unique<Gdiplus::Bitmap>(640, 360, PixelFormat32bppARGB);
  Gdiplus::Graphics g(picture.get());
  g.Clear(first);
  const Color others[3] = {Color(255, 30, 160, 60), Color(255, 240, 220, 0),
                           Color(255, 20, 20, 20)};
  for (int i = 0; i < 3; ++i) {
    Gdiplus::SolidBrush brush(others[i]);
    g.FillRectangle(&brush, 160 * (i + 1), 0, 160, 360);
  }
  return picture;
}

LayerDesc ImageDesc(Gdiplus::Image *picture) {
  LayerDesc desc;
  desc.name = "Picture";
  desc.data = picture;
  return desc;
}

// The layer drawn as the pane draws its thumbnail: filling a 36 x 36 frame.
std::unique_ptr<Gdiplus::Bitmap> Thumbnail(CVidmeldProjMan &doc, int index,
                                           int size = 36) {
  auto thumb =
      std::make_unique<Gdiplus::Bitmap>(size, size, PixelFormat32bppARGB);
  doc.DrawLayers(nullptr, thumb.get(), 0, 0, 0,
                 Gdiplus::RectF(0, 0, float(size), float(size)), index, 1);
  return thumb;
}

Gdiplus::ARGB Pixel(Gdiplus::Bitmap &bitmap, int x, int y) {
  Color c;
  bitmap.GetPixel(x, y, &c);
  return c.GetValue();
}

Gdiplus::Bitmap *PictureOf(CVidmeldProjMan &doc, int index) {
  return static_cast<Gdiplus::Bitmap *>(doc.GetLayer(index)->pData);
}

TEST(LayerThumbnail, KeptThumbnailGivesThePixelsOfScalingThePicture) {
  CVidmeldProjMan doc;
  auto picture = Bands(Color(255, 200, 60, 40));
  doc.AddLayer(ImageDesc(picture.get()));
  Gdiplus::Bitmap scaled(36, 36, PixelFormat32bppARGB);
  Gdiplus::Graphics(&scaled).DrawImage(picture.get(),
                                       Gdiplus::RectF(0, 0, 36, 36));
  for (int paint = 0; paint < 2; ++paint) {
    auto thumb = Thumbnail(doc, 0);
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 36; ++x)
        ASSERT_EQ(Pixel(*thumb, x, y), Pixel(scaled, x, y))
            << "paint " << paint << " at " << x << "," << y;
    EXPECT_EQ(doc.ThumbnailCount(), 1);
  }
  // Drawn at its own size, or at a fractional size, the picture is drawn
  // directly; a layer drawn at many sizes keeps only the latest few.
  Thumbnail(doc, 0, 640);
  Gdiplus::Bitmap target(40, 40, PixelFormat32bppARGB);
  doc.DrawLayers(nullptr, &target, 0, 0, 0, Gdiplus::RectF(0.5f, 0, 36, 36),
                 0, 1);
  EXPECT_EQ(doc.ThumbnailCount(), 1);
  for (int size = 10; size < 30; ++size)
    Thumbnail(doc, 0, size);
  EXPECT_LE(doc.ThumbnailCount(), 4);
}

// Every way a layer's picture or properties change: the next thumbnail shows
// the change.
TEST(LayerThumbnail, AnEditedLayerGetsANewThumbnail) {
  const Color blue(255, 20, 40, 220);
  const struct Edit {
    const char *name;
    std::function<void(CVidmeldProjMan &)> apply;
    Gdiplus::ARGB expected; // at the thumbnail's top left
  } edits[] = {
      {"drawn over in place, then reported",
       [&](CVidmeldProjMan &doc) {
         Gdiplus::SolidBrush brush(blue);
         Gdiplus::Graphics(PictureOf(doc, 0))
             .FillRectangle(&brush, 0, 0, 100, 100);
         doc.LayerChanged(doc.GetLayer(0));
       },
       blue.GetValue()},
      {"cleared in place without a report",
       [&](CVidmeldProjMan &doc) {
         Gdiplus::Graphics(PictureOf(doc, 0)).Clear(blue);
       },
       blue.GetValue()},
      {"replaced by another picture",
       [&](CVidmeldProjMan &doc) {
         ImageLayer *layer = doc.GetLayer(0);
         delete static_cast<Gdiplus::Bitmap *>(layer->pData);
         layer->pData = Bands(blue).release();
       },
       blue.GetValue()},
      {"replaced by a 24-bit picture, drawn, then cleared in place",
       [&](CVidmeldProjMan &doc) {
         ImageLayer *layer = doc.GetLayer(0);
         delete static_cast<Gdiplus::Bitmap *>(layer->pData);
         auto *rgb = new Gdiplus::Bitmap(640, 360, PixelFormat24bppRGB);
         Gdiplus::Graphics(rgb).Clear(Color(255, 200, 60, 40));
         layer->pData = rgb;
         Gdiplus::Bitmap kept(36, 36, PixelFormat32bppARGB);
         doc.DrawLayers(nullptr, &kept, 0, 0, 0, Gdiplus::RectF(0, 0, 36, 36),
                        0, 0);
         Gdiplus::Graphics(rgb).Clear(blue);
       },
       blue.GetValue()},
      {"deleted, and a new layer added in its place",
       [&](CVidmeldProjMan &doc) {
         doc.DeleteLayer(0);
         auto other = Bands(blue);
         doc.AddLayer(ImageDesc(other.get()));
       },
       blue.GetValue()},
      {"placed elsewhere (drawn into its part of the frame)",
       [&](CVidmeldProjMan &doc) {
         const float half[4] = {0, 0, 50, 50};
         std::copy(half, half + 4, doc.GetLayer(0)->rcPos);
       },
       Color(255, 200, 60, 40).GetValue()},
  };
  for (const Edit &edit : edits) {
    SCOPED_TRACE(edit.name);
    CVidmeldProjMan doc;
    auto picture = Bands(Color(255, 200, 60, 40));
    doc.AddLayer(ImageDesc(picture.get()));
    // Drawn into the whole frame by its placement (not filled), as the
    // canvas does; the first draw keeps the thumbnail.
    const auto draw = [&] {
      auto thumb =
          std::make_unique<Gdiplus::Bitmap>(36, 36, PixelFormat32bppARGB);
      doc.DrawLayers(nullptr, thumb.get(), 0, 0, 0,
                     Gdiplus::RectF(0, 0, 36, 36), 0, 0);
      return thumb;
    };
    EXPECT_EQ(Pixel(*draw(), 1, 1), Color(255, 200, 60, 40).GetValue());
    EXPECT_EQ(Pixel(*draw(), 34, 34), Color(255, 20, 20, 20).GetValue());
    edit.apply(doc);
    auto after = draw();
    EXPECT_EQ(Pixel(*after, 1, 1), edit.expected);
    if (std::string(edit.name).rfind("placed", 0) == 0) {
      EXPECT_EQ(Pixel(*after, 34, 34), 0u) << "the half frame leaves it empty";
    }
  }
}

using apptests::HostDlg;

// The pane over a one-layer document: its row's thumbnail follows an edit
// of the picture.
TEST(LayerThumbnail, TheTimelinePaneRepaintsAnEditedLayer) {
    testfiles::TextCheckScope textCheck; // texts show whole and readable (tests/support/TextCheck.h)
  WindowTestDriver driver(1280, 800);
  CQorEditorApp app;
  app.m_strProgramFolder = VM_PROGRAM_DIR;
  app.m_strWindowTitle = "Vidmeld";
  app.LoadSkinImages();
  CQorProjManager manager;
  manager.CreateDefaultTimeline();
  CVidmeldProjMan doc;
  auto picture = Bands(Color(255, 200, 60, 40));
  doc.AddLayer(ImageDesc(picture.get()));
  g_pCurVidmeldProjMan = &doc;
  HostDlg host;
  CTimelineDlg pane;
  pane.m_pProjManager = &manager;
  ASSERT_TRUE(host.Create(IDD_PICKCOLOR, nullptr));
  host.MoveWindow(0, 0, 200, 730);
  host.ShowWindow(SW_SHOW);
  ASSERT_TRUE(pane.Create(IDD_TIMELINE, &host));
  pane.MoveWindow(0, 0, 200, 730);
  pane.ShowWindow(SW_SHOW);
  driver.Pump();

  // The only row spans y 90..130; its thumbnail starts at (35, 92).
  const auto shot = [&] {
    WindowPicture picture;
    EXPECT_TRUE(RenderWindow(host.GetSafeHwnd(), &picture));
    return picture;
  };
  WindowPicture before = shot();
  EXPECT_EQ(before.Pixel(37, 110), RGB(200, 60, 40));
  EXPECT_EQ(before.Pixel(68, 110), RGB(20, 20, 20));
  EXPECT_EQ(doc.ThumbnailCount(), 1);
  EXPECT_EQ(shot().Pixel(37, 110), RGB(200, 60, 40)) << "a second paint";

  Gdiplus::SolidBrush green(Color(255, 0, 200, 0));
  Gdiplus::Graphics(PictureOf(doc, 0)).FillRectangle(&green, 0, 0, 160, 360);
  doc.LayerChanged(doc.GetLayer(0));
  pane.Invalidate();
  EXPECT_EQ(shot().Pixel(37, 110), RGB(0, 200, 0));
  driver.SavePng(host.GetSafeHwnd(), std::string(VM_TEST_OUTPUT_DIR) +
                                         "/timeline-pane-edited-layer.png");

  pane.DestroyWindow();
  host.DestroyWindow();
  g_pCurVidmeldProjMan = nullptr;
}

} // namespace
