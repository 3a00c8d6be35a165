// DVD authoring and burning: the dvdauthor project filled from menu and
// title records, and the outside steps that write the DVD folder
// (dvdauthor), its ISO image (mkisofs) and the disc (cdrecord).
//
// - Each step starts its program with an argument vector (no shell, no
//   batch file), waits for its end and checks its exit status; a program
//   that writes nothing for the stall limit is killed and the step fails.
// - The programs are looked up in the tools folder given (the program
//   folder's "author" or "cdrtools"), then on the path ("mkisofs" and
//   "cdrecord" are the Debian names of genisoimage and wodim).
// - Every work file (logs, converted titles, the filled project) gets a
//   name unique to the run in the work folder and is removed after use.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Kernel/AfxTypes.h"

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
    // mkisofs "-J -R -dvd-video -V" label "-o" image and the folders: 1 when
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
};
