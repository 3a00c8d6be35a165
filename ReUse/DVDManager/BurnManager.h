// DVD authoring and burning: the dvdauthor project filled from menu and
// title records, and the outside steps that write the DVD folder
// (dvdauthor), its ISO image (mkisofs) and the disc (cdrecord).
//
// - Each step starts its program with an argument vector (no shell, no
//   batch file), waits for its end and checks its exit status; a program
//   that writes nothing for the stall limit is killed and the step fails,
//   and so is one running when the run is stopped (Stop).
// - The programs are looked up in the tools folder given (the program
//   folder's "author" or "cdrtools"), then on the path ("mkisofs" and
//   "cdrecord" are the Debian names of genisoimage and wodim).
// - Every work file (logs, converted titles, the filled project) gets a
//   name unique to the run in the work folder and is removed after use.
#pragma once

#include "DVDMenuDrawing.h"

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// One menu or one title of the dvdauthor project.
struct DvdAuthorItem {
    char path[260] = {};             // video file of the menu or title
    char aspect[10] = {};            // dvdauthor "aspect" attribute
    char format[30] = {};            // dvdauthor "format" attribute
    char audioLanguage[10] = {};     // audio "lang" attribute
    char subpictureLanguage[10] = {};// subpicture "lang" attribute
    int32_t firstButton = 0;         // the titles firstButton to lastButton - 1
    int32_t lastButton = 0;          // get a button each on a menu
};

// What the menu pictures are drawn from: the template file (its pictures
// lie in the template folder), a background picture and the title count.
struct DvdMenuDescription {
    CString templateFile;
    CString backgroundPath;
    int count = 0;
};

// Options of one DVD run (from the disc page).
struct DvdRunOptions {
    CString programFolder;           // holds "author" (the template) and "cdrtools"
    CString workFolder;              // the temporary folder
    std::vector<CString> videos;     // the produced videos, one title each
    bool pal = false;                // PAL 720 x 576 at 25, else NTSC 720 x 480 at 29.97
    bool wide = false;               // 16:9, else 4:3
    int qualityIndex = 0;            // 0 high, 1 medium, 2 low
    CString label;                   // volume label of the image
    CString dvdFolder;               // the output folder of DVD folders and images
    CString burnerDevice;
    bool createImage = false;
    bool burnToDvd = false;
};

class CBurnManager {
public:
    CBurnManager();
    virtual ~CBurnManager();

    // Fills the dvdauthor project at xmlPath (a copy of the template) and
    // saves it. With menus the main menu and the title-set menus take their
    // settings from menu 0 and the titles from the last menu; the menus get
    // their buttons and the titles return to the root menu. Without menus
    // the main menu keeps only its video format, the title set has no menus
    // and the titles play one after another (the last one ends the disc),
    // their settings taken from title 0. 1 when saved; 0 when the file does
    // not load, lacks an element the filling needs, or cannot be saved.
    int FillAuthorXml(const DvdAuthorItem* menus, int menuCount, const DvdAuthorItem* titles, int titleCount,
                      const CString& programFolder, const CString& workFolder, const CString& xmlPath);
    // dvdauthor "-o" output folder "-x" project: 1 when it succeeded.
    int RunDvdAuthor(const CString& outputFolder, const CString& xmlPath, const CString& toolsFolder,
                     const CString& workFolder);
    // mkisofs "-J -R -V" label "-o" image and the folders: 1 when
    // it succeeded and reported its end (" extents written ("). 0 at once
    // for an empty folder list. An empty label gives no "-V".
    int MakeIsoImage(const CString& toolsFolder, const CString& workFolder, const CString& imagePath,
                     const std::vector<CString>& folders, const CString& label);
    // cdrecord ["-v"] ["-eject"] "dev="device "driveropts=burnfree" and the
    // files: 1 when it succeeded; 0 at once for an empty file list.
    int BurnFiles(const CString& toolsFolder, const CString& workFolder, const CString& device, BOOL verbose,
                  BOOL eject, const std::vector<CString>& files);

    // The whole DVD run after production: converts each video to a DVD
    // title through the media engine, fills a copy of the template, authors
    // the DVD folder (the videos are deleted afterwards), makes the image
    // and burns it (the image is deleted once burnt). Each step starts after
    // the previous one ended and succeeded. Progress values (0 to 100) go to
    // the callback. 1 when every step asked for succeeded.
    int MakeDvd(const DvdRunOptions& options, const std::function<void(int)>& progress);
    // Asks the run to stop (from any thread, also before it begins): the
    // running step ends at once (its program is killed, the media engine
    // ends at its next pass) and MakeDvd answers 0, leaving neither the
    // DVD folder it made nor its image.
    void Stop();
    bool StopRequested() const { return m_stop.load(); }

    // ---- Menus (not used by the DVD run) ----

    // A menu clip of the picture: 12 frames of MPEG-2 video (what a DVD
    // menu of full size needs) at the frame rate (25: 720 x 576, otherwise
    // 29.97 at 720 x 480), muxed for DVD ("-f dvd", the video copied) with
    // the sound when the sound file is not empty, else moved to the output. 1, or 0 when the picture does not load or a
    // step fails.
    int MakeMenuClip(const CString& workFolder, const CString& picturePath, float frameRate,
                     const CString& soundPath, const CString& outputPath);
    // The same clip through an encoding run of the media engine: one frame
    // of the picture in MPEG-2 at the frame rate and its size (25: 720 x 576,
    // otherwise 29.97 at 720 x 480), muxed for DVD with the sound when the
    // sound file is not empty, else moved to the output. 1, or 0 when the
    // picture does not load or a step fails; no work file is left.
    int MakeMenuClipSession(const CString& workFolder, const CString& picturePath, float frameRate,
                            const CString& soundPath, const CString& outputPath);
    // spumux "-P -s 0" project with the input as its standard input and the
    // output as its standard output: 1 when it succeeded.
    int RunSpumux(const CString& toolsFolder, const CString& workFolder, const CString& xmlPath,
                  const CString& inputPath, const CString& outputPath);
    // Fills the first "spu" of the first stream of "subpictures" with the
    // format, times, pictures and force flag (no "image" for an empty one)
    // and one "button" per rectangle, held to the page of the format (PAL
    // 720 x 576, otherwise 720 x 480). 1 when saved; 0 when the file does
    // not load or holds no such element, or when a button has nothing on the
    // page (the file is then left as it was).
    int FillSpumuxXml(const CString& xmlPath, LPCSTR format, LPCSTR start, LPCSTR image, LPCSTR highlight,
                      LPCSTR select, LPCSTR force, const CRect* buttons, int buttonCount);
    // Draws the root menu and one page per title page on width x height;
    // each page is kept as a copy in pagePictures (owned by the caller) and
    // saved as a PNG in the work folder (path in pagePaths). 1, or 0 when a
    // page cannot be saved.
    int DrawMenuPictures(const CString& name, const CString& workFolder, const CString& templateFolder, int width,
                         int height, const DvdMenuDescription& menu, const std::vector<DvdTitleItem>& titles,
                         std::vector<Gdiplus::Bitmap*>& pagePictures, std::vector<CString>& pagePaths);
    // A white 16-bit picture with the buttons of the root menu (mode not 0:
    // Play-all and Menu) or of a title page (mode 0: the title frames,
    // Return, Previous, Next) filled in the colour, 2 pixels wider on every
    // side; saved as a PNG. 1 when saved.
    int DrawButtonMask(int mode, const Gdiplus::Color& colour, int width, int height, const CString& path);
    // The highlight and select masks and a blank picture for spumux.
    int DrawSubpictureMasks(const CString& name, int mode, int width, int height, const CString& blankPath,
                            const CString& highlightPath, const CString& selectPath);

    // The longest a step's program may write nothing before it is killed
    // (tests shorten it); 0 or less waits without limit.
    static void SetStepStallLimit(int milliseconds);

    // Set by the menu composer: one frame rectangle per title slot, and the
    // Play-all, Menu, Return, Previous and Next buttons.
    std::vector<CRect> m_titleButtons;
    CRect m_playAllButton;
    CRect m_menuButton;
    CRect m_returnButton;
    CRect m_previousButton;
    CRect m_nextButton;

private:
    std::atomic<bool> m_stop{false};
};
