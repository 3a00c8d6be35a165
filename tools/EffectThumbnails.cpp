// effect_thumbnails: draws the pictures of the zoom-and-pan page's effect
// gallery at build time: each effect of the table (row n is effect n, see
// Vidmeld/res/data/effects.txt) applied with its default parameters to a
// small drawn landscape, above a white band that takes the gallery's name.
//   effect_thumbnails <table> <folder>   writes <folder>/<name>.png
// Exit status 0 on success, 1 on a failure, 2 on a wrong command line.
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "Vidmeld/Effects/VideoEffectManager.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The gallery's cell, and the landscape inside it above the name's band.
constexpr int kWidth = 100, kHeight = 80;
constexpr int kMargin = 4, kSceneWidth = kWidth - 2 * kMargin, kSceneHeight = 56;

std::unique_ptr<Gdiplus::Bitmap> Landscape()
{
    auto scene = std::make_unique<Gdiplus::Bitmap>(kSceneWidth, kSceneHeight, PixelFormat32bppARGB);
    Gdiplus::Graphics g(scene.get());
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::LinearGradientBrush sky(Gdiplus::Point(0, 0), Gdiplus::Point(0, kSceneHeight),
                                     Gdiplus::Color(255, 40, 110, 200), Gdiplus::Color(255, 170, 210, 245));
    g.FillRectangle(&sky, 0, 0, kSceneWidth, kSceneHeight);
    Gdiplus::SolidBrush sun(Gdiplus::Color(255, 255, 205, 60));
    g.FillEllipse(&sun, 62, 6, 16, 16);
    Gdiplus::SolidBrush far(Gdiplus::Color(255, 70, 140, 70));
    g.FillEllipse(&far, -20, 30, 80, 50);
    Gdiplus::SolidBrush near(Gdiplus::Color(255, 40, 110, 45));
    g.FillEllipse(&near, 30, 36, 90, 50);
    Gdiplus::SolidBrush wall(Gdiplus::Color(255, 235, 225, 200));
    Gdiplus::SolidBrush roof(Gdiplus::Color(255, 190, 50, 40));
    g.FillRectangle(&wall, 18, 34, 16, 12);
    const Gdiplus::PointF top[] = {{15, 35}, {26, 26}, {37, 35}};
    g.FillPolygon(&roof, top, 3);
    return scene;
}

bool DrawThumbnail(const CVideoEffectManager& manager, int id, const std::string& path)
{
    Gdiplus::Bitmap* frame = Landscape().release();
    CRect rect(0, 0, kSceneWidth, kSceneHeight);
    const std::vector<uint8_t> block = manager.DefaultEffectParams(id);
    manager.RenderEffect(id, nullptr, &rect, &frame, block.empty() ? nullptr : &block);
    std::unique_ptr<Gdiplus::Bitmap> shown(frame);

    Gdiplus::Bitmap picture(kWidth, kHeight, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&picture);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    g.FillRectangle(&white, 0, 0, kWidth, kHeight);
    g.DrawImage(shown.get(), kMargin, kMargin, kSceneWidth, kSceneHeight);
    return SaveImageFile(&picture, "image/png", path.c_str()) != FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: effect_thumbnails <table> <folder>\n");
        return 2;
    }
    std::ifstream table(argv[1], std::ios::binary);
    if (!table) {
        std::fprintf(stderr, "effect_thumbnails: cannot read %s\n", argv[1]);
        return 1;
    }
    const CVideoEffectManager manager;
    std::string line;
    int id = 0;
    while (std::getline(table, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.starts_with("//"))
            continue;
        const std::string name = line.substr(0, line.find('\t'));
        const std::string path = std::string(argv[2]) + "/" + name + ".png";
        if (!DrawThumbnail(manager, id, path)) {
            std::fprintf(stderr, "effect_thumbnails: cannot draw effect %d to %s\n", id, path.c_str());
            return 1;
        }
        ++id;
    }
    return 0;
}
