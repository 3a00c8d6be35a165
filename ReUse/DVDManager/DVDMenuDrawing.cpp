/*
 * Draws one page of a DVD menu with GDI+ from an INI template: a background, then either framed
 * title thumbnails with navigation buttons or two captioned root buttons. A caller fills two
 * parallel lists with LoadFrames, hands them to DrawMenuPage, which passes them on to
 * DrawThumbnails, and then gives them to FreeFrames, since they hold raw pictures. Template names
 * and positions go through PlainFileName and PlaceOnPage before a file is opened or a rectangle
 * used. DrawMenuPage does not call DrawTexts, so free texts need a separate call once the
 * background is down.
 */
#include "DVDMenuDrawing.h"

#include "Platform/Kernel/WinStream.h"
#include "ReUse/GdiplusDrawing/GdiplusDrawing.h"
#include "ReUse/ImageSpecial/ImageFrameManager.h"
#include "ReUse/IniSettings.h"
#include "ReUse/StringManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Positions of frames and buttons are written for this page size. On a 720 x 576 page the
// horizontal factor is 720 / 768 = 0.9375, so x 96 lands at 90 while y stays as written.
constexpr int kReferenceWidth = 768;
constexpr int kReferenceHeight = 576;
// A menu page has at most 36 buttons; a template's counts of frames and of
// texts are held to that, and a font to the reference page's height.
constexpr int kMostFrames = 36;
constexpr int kMostTexts = 36;
constexpr float kLargestFontSize = float(kReferenceHeight);

// A position of four numbers mapped into the page; false for fewer numbers
// or a field that is no number.
bool PlaceOnPage(const CString& text, int referenceWidth, int referenceHeight, CRect page, CRect* placed)
{
    CStringArray fields;
    SplitString(text, ",", fields);
    if (fields.GetSize() < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        CString field = fields[i];
        field.Trim();
        // strtod serves only as a check: end stops at the first character that is not part of the
        // number, so "12px" fails at the p. errno is cleared first because strtod sets it on a
        // range error but does not reset it on success.
        char* end = nullptr;
        errno = 0;
        std::strtod(field.GetString(), &end);
        if (field.IsEmpty() || *end != '\0' || errno != 0)
            return false;
    }
    // The caller's rectangle is written once the four fields have passed, so a refused position
    // leaves it as it was.
    CRect result;
    ScaleRectFromText(text, ",", referenceWidth, referenceHeight, page, &result);
    *placed = result;
    return true;
}

// A template picture's file name: a plain name, no folder and no "..".
bool PlainFileName(const CString& name)
{
    const std::string text = name.GetString();
    // Callers append the name to a template subfolder, and an empty one would leave just the
    // folder. The test for ".." looks anywhere in the name, so "a..b.png" is refused too.
    return !text.empty() && text.find("..") == std::string::npos && text.find_first_of("\\/:") == std::string::npos;
}

Gdiplus::Color IniColour(int value)
{
    return Gdiplus::Color(255, BYTE(value & 0xFF), BYTE((value >> 8) & 0xFF), BYTE((value >> 16) & 0xFF));
}

// Refuses null and pictures without pixels, so the 0 x 0 bitmaps that LoadFrames puts in place of
// bad entries count as not loaded.
bool Loaded(Gdiplus::Image* image) { return image && image->GetWidth() > 0 && image->GetHeight() > 0; }

// The thumbnail sent through JPEG in memory and read back as a 32-bit
// bitmap with alpha; null when it does not come back.
Gdiplus::Bitmap* ThroughJpeg(Gdiplus::Image* thumbnail)
{
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream)
        return nullptr;
    const CLSID jpeg = GetEncoderClsid("image/jpeg");
    std::unique_ptr<Gdiplus::Bitmap> decoded;
    if (thumbnail->Save(stream, &jpeg) == Gdiplus::Ok) {
        LARGE_INTEGER start{};
        // Save has moved the position past the written data; the decoder must read from the start.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        decoded.reset(Gdiplus::Bitmap::FromStream(stream));
    }
    stream->Release();
    if (!Loaded(decoded.get()))
        return nullptr;
    // JPEG carries no alpha, so the pixels are redrawn into an ARGB bitmap for the frame mask to
    // work on. The raw pointer returned belongs to the caller.
    auto copy = std::make_unique<Gdiplus::Bitmap>(INT(decoded->GetWidth()), INT(decoded->GetHeight()),
                                                  PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(copy.get());
    graphics.DrawImage(decoded.get(), 0, 0, INT(decoded->GetWidth()), INT(decoded->GetHeight()));
    return copy.release();
}

Gdiplus::Rect ToRect(const CRect& rect) { return Gdiplus::Rect(rect.left, rect.top, rect.Width(), rect.Height()); }

void DrawWideText(Gdiplus::Graphics& graphics, const CString& text, const CString& family, float size,
                  Gdiplus::Color colour, const CRect& rect, Gdiplus::StringAlignment alignment,
                  Gdiplus::StringAlignment lineAlignment)
{
    std::unique_ptr<WCHAR[]> wideText(AnsiToWide(text));
    std::unique_ptr<WCHAR[]> wideFamily(AnsiToWide(family));
    // The size test is a negation so that a value that is not a number is refused as well.
    if (!wideText || !wideFamily || !(size > 0))
        return;
    Gdiplus::Font font(wideFamily.get(), std::min(size, kLargestFontSize), Gdiplus::FontStyleRegular,
                       Gdiplus::UnitPoint);
    Gdiplus::SolidBrush brush(colour);
    Gdiplus::StringFormat format;
    format.SetAlignment(alignment);
    format.SetLineAlignment(lineAlignment);
    const Gdiplus::RectF layout(Gdiplus::REAL(rect.left), Gdiplus::REAL(rect.top), Gdiplus::REAL(rect.Width()),
                                Gdiplus::REAL(rect.Height()));
    graphics.DrawString(wideText.get(), -1, &font, layout, &format, &brush);
}

} // namespace

CDVDMenuDrawing::CDVDMenuDrawing(const CString& name, const CString& workFolder, const CString& templateFolder)
    : m_name(name), m_workFolder(workFolder), m_templateFolder(templateFolder)
{
}

CDVDMenuDrawing::~CDVDMenuDrawing() = default;

// Entry i of both lists belongs to frame i of the template, so a bad frame gets a placeholder
// instead of being left out. The lists are appended to, so reused ones go through FreeFrames
// first; the pictures belong to the caller.
int CDVDMenuDrawing::LoadFrames(const CString& templateFile, CRect page, std::vector<Gdiplus::Image*>& pictures,
                                std::vector<CRect>& rectangles)
{
    const int count = std::min(GetIniInt(templateFile, "Frame", "frame_num"), kMostFrames);
    for (int i = 0; i < count; ++i) {
        CString key;
        key.Format("frame%d_path", i);
        const CString name = GetIniString(templateFile, "Frame", key);
        Gdiplus::Image* picture = PlainFileName(name) ? LoadImageFile(m_templateFolder + "\\Frames\\" + name)
                                                      : new Gdiplus::Bitmap(0, 0, PixelFormat32bppARGB);
        key.Format("frame%d_pos", i);
        CRect placed;
        // Without a position the picture must not be drawn, so it is swapped for an empty bitmap,
        // which makes DrawThumbnails pass over its rectangle.
        if (!PlaceOnPage(GetIniString(templateFile, "Frame", key), kReferenceWidth, kReferenceHeight, page, &placed)) {
            delete picture;
            picture = new Gdiplus::Bitmap(0, 0, PixelFormat32bppARGB);
        }
        pictures.push_back(picture);
        rectangles.push_back(placed);
    }
    return 1;
}

void CDVDMenuDrawing::FreeFrames(std::vector<Gdiplus::Image*>& pictures, std::vector<CRect>& rectangles, int& count)
{
    for (Gdiplus::Image* picture : pictures)
        delete picture;
    pictures.clear();
    rectangles.clear();
    count = 0;
}

void CDVDMenuDrawing::DrawMenuPage(Gdiplus::Graphics& graphics, CRect page, Gdiplus::Image* background, int count,
                                   const CString& templateFile, int pageKind, CRect* returnButton,
                                   CRect* previousButton, CRect* nextButton, CRect* playAllButton,
                                   CRect* menuButton, const std::vector<Gdiplus::Image*>& frames,
                                   const std::vector<CRect>& frameRectangles, int titlePage,
                                   const std::vector<DvdTitleItem>& titles)
{
    if (Loaded(background)) {
        graphics.DrawImage(background, ToRect(page));
    } else {
        Gdiplus::SolidBrush grey(Gdiplus::Color(255, 40, 40, 40));
        graphics.FillRectangle(&grey, page.left, page.top, page.Width(), page.Height());
    }
    if (count <= 0)
        return;
    if (pageKind != 0) {
        DrawThumbnails(graphics, frames, frameRectangles, titlePage, titles);
        DrawTemplatePicture(graphics, templateFile, page, returnButton, "Buttons", "returnbtn_path", "ReturnBtn",
                            "returnbtn_pos", kReferenceWidth, kReferenceHeight);
        DrawTemplatePicture(graphics, templateFile, page, previousButton, "Buttons", "privbtn_path", "PrveBtn",
                            "privbtn_pos", kReferenceWidth, kReferenceHeight);
        DrawTemplatePicture(graphics, templateFile, page, nextButton, "Buttons", "nextbtn_path", "NextBtn",
                            "nextbtn_pos", kReferenceWidth, kReferenceHeight);
        return;
    }
    // The root buttons' rectangles are read back for the captions, so playAllButton and menuButton
    // must not be null when their pictures can be drawn. The title page's three may be null, as
    // DrawTemplatePicture tests them.
    if (DrawTemplatePicture(graphics, templateFile, page, playAllButton, "RootMenu", "playallbtn_path",
                            "MenuButtons", "playallbtn_pos", kReferenceWidth, kReferenceHeight))
        DrawButtonCaption(graphics, templateFile, page, *playAllButton, "RootMenu", "playallbtn");
    if (DrawTemplatePicture(graphics, templateFile, page, menuButton, "RootMenu", "menubtn_path", "MenuButtons",
                            "menubtn_pos", kReferenceWidth, kReferenceHeight))
        DrawButtonCaption(graphics, templateFile, page, *menuButton, "RootMenu", "menubtn");
}

BOOL CDVDMenuDrawing::DrawTemplatePicture(Gdiplus::Graphics& graphics, const CString& templateFile, CRect page,
                                          CRect* placed, LPCSTR section, LPCSTR pathKey, LPCSTR subfolder,
                                          LPCSTR positionKey, int referenceWidth, int referenceHeight)
{
    const CString name = GetIniString(templateFile, section, pathKey);
    CRect rect;
    if (!PlainFileName(name) ||
        !PlaceOnPage(GetIniString(templateFile, section, positionKey), referenceWidth, referenceHeight, page, &rect))
        return FALSE;
    std::unique_ptr<Gdiplus::Image> picture(LoadImageFile(m_templateFolder + "\\" + subfolder + "\\" + name));
    if (!Loaded(picture.get()))
        return FALSE;
    // Set only once the picture is known to load, so a button that was not drawn leaves the
    // caller's rectangle unchanged.
    if (placed)
        *placed = rect;
    graphics.DrawImage(picture.get(), ToRect(rect));
    return TRUE;
}

void CDVDMenuDrawing::DrawButtonCaption(Gdiplus::Graphics& graphics, const CString& templateFile, CRect, CRect button,
                                        LPCSTR section, LPCSTR name)
{
    const CString prefix(name);
    const CString text = GetIniString(templateFile, section, prefix + "_caption");
    // button is a copy, so the caller's rectangle keeps its width. A caption for a button from 200
    // to 520 is centred on 355 instead of 360.
    if (GetIniInt(templateFile, section, prefix + "_caption_al") == 2)
        button.right -= 10;
    const float size = float(std::atof(GetIniString(templateFile, section, prefix + "_font_size").GetString()));
    DrawWideText(graphics, text, GetIniString(templateFile, section, prefix + "_font_name"), size,
                 IniColour(GetIniInt(templateFile, section, prefix + "_font_color")), button,
                 Gdiplus::StringAlignmentCenter, Gdiplus::StringAlignmentCenter);
}

int CDVDMenuDrawing::DrawThumbnails(Gdiplus::Graphics& graphics, const std::vector<Gdiplus::Image*>& frames,
                                    const std::vector<CRect>& frameRectangles, int titlePage,
                                    const std::vector<DvdTitleItem>& titles)
{
    const int count = int(std::min(frames.size(), frameRectangles.size()));
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
        // count is also the number of titles per page. With 2 frames, page 1 starts at title 1 * 2
        // + 0 = 2; for 3 titles its second frame asks for title 3, which does not exist, and the
        // loop ends.
        const size_t title = size_t(titlePage) * size_t(count) + size_t(i);
        if (titlePage < 0 || title >= titles.size())
            break;
        Gdiplus::Image* frame = frames[i];
        // title is worked out from i, so a frame without a picture still uses up its title.
        if (!Loaded(frame))
            continue;
        const Gdiplus::Rect rect = ToRect(frameRectangles[i]);
        Gdiplus::Image* resized = nullptr;
        // The thumbnail takes the frame's own pixel size, not that of rect, so it and the frame
        // bitmap match pixel for pixel under the mask; the scaling to rect comes last.
        if (Loaded(titles[title].picture))
            ResizeImage(titles[title].picture, INT(frame->GetWidth()), INT(frame->GetHeight()), &resized);
        std::unique_ptr<Gdiplus::Image> thumbnail(resized);
        std::unique_ptr<Gdiplus::Bitmap> copy(thumbnail ? ThroughJpeg(thumbnail.get()) : nullptr);
        if (copy) {
            std::unique_ptr<Gdiplus::Bitmap> frameBitmap(new Gdiplus::Bitmap(INT(frame->GetWidth()),
                                                                             INT(frame->GetHeight()),
                                                                             PixelFormat32bppARGB));
            {
                // The block ends the Graphics object before the mask step reads the bitmap it drew
                // on.
                Gdiplus::Graphics frameGraphics(frameBitmap.get());
                frameGraphics.DrawImage(frame, 0, 0, INT(frame->GetWidth()), INT(frame->GetHeight()));
            }
            CImageFrameManager::ApplyFrameMask(copy.get(), frameBitmap.get(), nullptr);
            graphics.DrawImage(copy.get(), rect);
        }
        // The frame covers the thumbnail, and is drawn and counted even when the title has no
        // usable picture.
        graphics.DrawImage(frame, rect);
        ++drawn;
    }
    return drawn;
}

void CDVDMenuDrawing::DrawTexts(Gdiplus::Graphics& graphics, const CString& templateFile, const CString& text,
                                CRect page, LPCSTR section, int referenceWidth, int referenceHeight)
{
    CString given = text;
    given.Trim();
    const int count = std::min(GetIniInt(templateFile, section, "text_num"), kMostTexts);
    for (int i = 0; i < count; ++i) {
        CString key;
        key.Format("text%d_pos", i);
        CRect rect;
        if (!PlaceOnPage(GetIniString(templateFile, section, key), referenceWidth, referenceHeight, page, &rect))
            continue;
        // A given text of blanks only was trimmed to nothing and so brings back the stored
        // contents; otherwise each placed text shows the same words.
        CString content = given;
        if (content.IsEmpty()) {
            key.Format("text%d_content", i);
            content = GetIniString(templateFile, section, key);
        }
        key.Format("text%d_font_name", i);
        const CString family = GetIniString(templateFile, section, key);
        key.Format("text%d_font_size", i);
        const float size = float(std::atof(GetIniString(templateFile, section, key).GetString()));
        key.Format("text%d_font_color", i);
        DrawWideText(graphics, content, family, size, IniColour(GetIniInt(templateFile, section, key)), rect,
                     Gdiplus::StringAlignmentNear, Gdiplus::StringAlignmentNear);
    }
}
