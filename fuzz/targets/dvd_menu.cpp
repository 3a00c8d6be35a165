// DVD menu templates and the authoring projects. With a first byte below
// 128 the rest is a menu template (an INI file): its frames, buttons,
// captions and texts drawn on a title page and on the root menu of a small
// page, with the pictures of a template folder, and its buttons filled into
// a subpicture project, where each must lie on the disc's page. Otherwise
// the rest is an XML project, filled as the dvdauthor project with menus and
// without, and as the spumux subpicture project.
#include "fuzz/FuzzSupport.h"
#include "fuzz/SamplePictures.h"

#include "ReUse/DVDManager/BurnManager.h"
#include "ReUse/DVDManager/DVDMenuDrawing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A template folder holding the pictures the shipped template names.
const std::string& TemplateFolder()
{
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        const fs::path root = fs::path(fuzzing::ScratchFolder()) / "template";
        const struct {
            const char* path;
            UINT w, h;
        } pictures[] = {{"Frames/frame.png", 12, 9},        {"ReturnBtn/return.png", 8, 4},
                        {"PrveBtn/prev.png", 8, 4},          {"NextBtn/next.png", 8, 4},
                        {"MenuButtons/playall.png", 10, 4}, {"MenuButtons/menu.png", 10, 4}};
        for (const auto& picture : pictures) {
            const fs::path path = root / picture.path;
            fs::create_directories(path.parent_path());
            const fuzzing::PictureBytes bytes = fuzzing::EncodeSample(fuzzing::PictureKind::Png, picture.w, picture.h);
            if (FILE* file = std::fopen(path.c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), file);
                std::fclose(file);
            }
        }
        return root.string();
    }();
    return folder;
}

DvdAuthorItem Item(const char* path, int first, int last)
{
    DvdAuthorItem item;
    std::snprintf(item.path, sizeof item.path, "%s", path);
    std::snprintf(item.format, sizeof item.format, "pal");
    std::snprintf(item.aspect, sizeof item.aspect, "4:3");
    std::snprintf(item.audioLanguage, sizeof item.audioLanguage, "en");
    std::snprintf(item.subpictureLanguage, sizeof item.subpictureLanguage, "en");
    item.firstButton = first;
    item.lastButton = last;
    return item;
}

// Fills a subpicture project with the buttons; when it is written, each
// button in it lies on the PAL page.
void FillButtonsOnThePage(std::vector<CRect> buttons)
{
    static const char blank[] = "<subpictures><stream><spu/></stream></subpictures>";
    const std::string project =
        fuzzing::WriteScratchFile("buttons.xml", reinterpret_cast<const uint8_t*>(blank), sizeof blank - 1);
    CBurnManager burner;
    if (!burner.FillSpumuxXml(CString(project.c_str()), "PAL", "00:00:00.0", "", "high.png", "select.png", "yes",
                              buttons.data(), int(buttons.size())))
        return;
    std::string text;
    if (FILE* file = std::fopen(project.c_str(), "rb")) {
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
            text.append(chunk, got);
        std::fclose(file);
    }
    size_t written = 0;
    for (const char* at = std::strstr(text.c_str(), "<button"); at; at = std::strstr(at + 1, "<button")) {
        for (const char* key : {" x0=\"", " y0=\"", " x1=\"", " y1=\""}) {
            const char* value = std::strstr(at, key);
            const long number = value ? std::strtol(value + std::strlen(key), nullptr, 10) : -1;
            if (number < 0 || number > (key[1] == 'x' ? 720 : 576))
                std::abort();
        }
        ++written;
    }
    if (written != buttons.size())
        std::abort();
}

void DrawTemplate(const fuzzing::Selected& in)
{
    const CString templateFile(fuzzing::WriteScratchFile("menu.ini", in.data, in.size).c_str());
    CDVDMenuDrawing drawing("menu", CString(fuzzing::ScratchFolder().c_str()), CString(TemplateFolder().c_str()));
    const CRect page(0, 0, 72, 48);
    std::vector<Gdiplus::Image*> frames;
    std::vector<CRect> rectangles;
    drawing.LoadFrames(templateFile, page, frames, rectangles);
    Gdiplus::Bitmap title(6, 4, PixelFormat32bppARGB);
    const std::vector<DvdTitleItem> titles(3, DvdTitleItem{&title, "t.mpg"});
    Gdiplus::Bitmap picture(72, 48, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&picture);
        CRect returnButton, previousButton, nextButton, playAll, menu;
        for (int kind : {0, 1})
            drawing.DrawMenuPage(graphics, page, nullptr, 3, templateFile, kind, &returnButton, &previousButton,
                                 &nextButton, &playAll, &menu, frames, rectangles, 0, titles);
        drawing.DrawTexts(graphics, templateFile, "", page, "Title", 768, 576);
        drawing.DrawTexts(graphics, templateFile, "Given", page, "Title", 768, 576);
        // The buttons drawn (a button the template lacks stays empty).
        std::vector<CRect> buttons = rectangles;
        buttons.insert(buttons.end(), {returnButton, previousButton, nextButton, playAll, menu});
        std::erase_if(buttons, [](CRect button) {
            button.NormalizeRect();
            return button.IsRectEmpty();
        });
        FillButtonsOnThePage(buttons);
    }
    int count = 0;
    drawing.FreeFrames(frames, rectangles, count);
}

void FillProjects(const fuzzing::Selected& in)
{
    const CString folder(fuzzing::ScratchFolder().c_str());
    const CString project(fuzzing::ScratchFile("project.xml").c_str());
    const DvdAuthorItem menus[2] = {Item("m0.mpg", 0, 2), Item("m1.mpg", 0, 1)};
    const DvdAuthorItem titles[2] = {Item("t1.mpg", 0, 0), Item("t2.mpg", 1, 1)};
    CBurnManager burner;
    fuzzing::WriteScratchFile("project.xml", in.data, in.size);
    burner.FillAuthorXml(menus, 2, titles, 2, folder, folder, project);
    fuzzing::WriteScratchFile("project.xml", in.data, in.size);
    burner.FillAuthorXml(nullptr, 0, titles, 2, folder, folder, project);
    fuzzing::WriteScratchFile("project.xml", in.data, in.size);
    const CRect buttons[2] = {CRect(10, 10, 60, 30), CRect(10, 40, 60, 60)};
    burner.FillSpumuxXml(project, "NTSC", "00:00:00.0", "", "high.png", "select.png", "yes", buttons, 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzing::Selected in = fuzzing::Select(data, size);
    if (in.selector < 128)
        DrawTemplate(in);
    else
        FillProjects(in);
    return 0;
}
