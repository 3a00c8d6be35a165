// format_pictures: draws the output profiles' pictures from their readable
// description (see Vidmeld/res/data/formatimage.txt) as PNG files.
//   format_pictures <description> <folder>   writes <folder>/<name>.png
// Exit status 0 on success, 1 on a failure, 2 on a wrong command line.
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The shapes below use literal coordinates for this canvas and don't scale with it. Each is
// centred on x = 30 and starts at row 16 or lower, so the top of every picture stays transparent.
constexpr int kPictureWidth = 60, kPictureHeight = 40;

// Takes the colour packed as 0xRRGGBB; each cast to BYTE keeps only the low eight bits after the
// shift, so 0xFF8000 gives 255, 128, 0.
Gdiplus::Color PictureColour(unsigned rgb, int alpha = 255)
{
    return Gdiplus::Color(static_cast<BYTE>(alpha), static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8),
                          static_cast<BYTE>(rgb));
}

// Builds the outline clockwise from four quarter circles, starting at the left end of the top left
// corner. The path joins each arc to the next with a straight line, and closing the figure adds
// the left side. 2 * r must not exceed w or h, or the corners overlap.
void FillRoundedBox(Gdiplus::Graphics& g, const Gdiplus::Brush& brush, float x, float y, float w, float h, float r)
{
    Gdiplus::GraphicsPath path;
    path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
    path.AddArc(x + w - 2 * r, y, 2 * r, 2 * r, 270, 90);
    path.AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
    path.AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
    path.CloseFigure();
    g.FillPath(&brush, &path);
}

void DrawFilm(Gdiplus::Graphics& g, unsigned rgb)
{
    Gdiplus::SolidBrush strip(PictureColour(rgb));
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    FillRoundedBox(g, strip, 12, 16, 36, 23, 3);
    // Six holes at a pitch of 5.5 run from x = 14.5 to 45, inside the strip's 12 to 48. The two
    // rows keep 1.5 pixels from its top (16) and bottom (39).
    for (int i = 0; i < 6; ++i) {
        const float x = 14.5f + i * 5.5f;
        g.FillRectangle(&white, x, 17.5f, 3.0f, 2.5f);
        g.FillRectangle(&white, x, 35.0f, 3.0f, 2.5f);
    }
    const Gdiplus::PointF play[] = {{26, 22}, {26, 33}, {35, 27.5f}};
    g.FillPolygon(&white, play, 3);
}

// A body with a screen of the colour inside it, `margin` pixels in.
void DrawDevice(Gdiplus::Graphics& g, unsigned rgb, float x, float y, float w, float h, float margin)
{
    Gdiplus::SolidBrush body(Gdiplus::Color(255, 45, 45, 48));
    Gdiplus::SolidBrush screen(PictureColour(rgb));
    Gdiplus::SolidBrush shine(Gdiplus::Color(70, 255, 255, 255));
    FillRoundedBox(g, body, x, y, w, h, 3);
    g.FillRectangle(&screen, x + margin, y + margin, w - 2 * margin, h - 2 * margin);
    // The translucent white has to come after the screen: it lightens the upper half of the colour
    // already there.
    g.FillRectangle(&shine, x + margin, y + margin, w - 2 * margin, (h - 2 * margin) / 2);
}

void DrawHandheld(Gdiplus::Graphics& g, unsigned rgb)
{
    Gdiplus::SolidBrush body(Gdiplus::Color(255, 45, 45, 48));
    Gdiplus::SolidBrush screen(PictureColour(rgb));
    Gdiplus::SolidBrush button(Gdiplus::Color(255, 190, 190, 195));
    FillRoundedBox(g, body, 6, 18, 48, 19, 8);
    g.FillRectangle(&screen, 18.0f, 20.5f, 24.0f, 14.0f);
    g.FillEllipse(&button, 9.0f, 24.0f, 6.0f, 6.0f);
    g.FillEllipse(&button, 45.0f, 24.0f, 6.0f, 6.0f);
}

// Returns false for an unknown shape, before anything is written, as well as for a failed save.
bool DrawPicture(const std::string& shape, unsigned rgb, const std::string& path)
{
    Gdiplus::Bitmap picture(kPictureWidth, kPictureHeight, PixelFormat32bppARGB);
    {
        // The inner block ends the Graphics before the bitmap is saved, so no drawing is still
        // pending on it.
        Gdiplus::Graphics g(&picture);
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.Clear(Gdiplus::Color(0, 0, 0, 0));
        if (shape == "film")
            DrawFilm(g, rgb);
        else if (shape == "portrait")
            DrawDevice(g, rgb, 23.5f, 16, 14, 23, 2);
        else if (shape == "landscape")
            DrawDevice(g, rgb, 14, 16, 32, 23, 2.5f);
        else if (shape == "handheld")
            DrawHandheld(g, rgb);
        else
            return false;
    }
    return SaveImageFile(&picture, "image/png", path.c_str()) != FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: format_pictures <description> <folder>\n");
        return 2;
    }
    std::ifstream description(argv[1]);
    if (!description) {
        std::fprintf(stderr, "format_pictures: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string line;
    // Counts skipped lines too, so that messages give the line's real position in the description.
    int number = 0;
    while (std::getline(description, line)) {
        ++number;
        // Only an empty line or a '#' in the first column is skipped; a line of spaces goes on to
        // the field check and ends the run.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, shape, colour;
        // Exactly six hex digits are let through, so std::stoul below can neither throw nor exceed
        // 0xFFFFFF. Text after the third field is ignored.
        if (!(fields >> name >> shape >> colour) || colour.size() != 6 ||
            colour.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            std::fprintf(stderr, "format_pictures: %s:%d: expected <name> <shape> <RRGGBB>\n", argv[1], number);
            return 1;
        }
        const std::string path = std::string(argv[2]) + "/" + name + ".png";
        // The first failure ends the run; pictures saved for earlier lines stay in the folder.
        if (!DrawPicture(shape, static_cast<unsigned>(std::stoul(colour, nullptr, 16)), path)) {
            std::fprintf(stderr, "format_pictures: %s:%d: cannot draw %s\n", argv[1], number, path.c_str());
            return 1;
        }
    }
    return 0;
}
