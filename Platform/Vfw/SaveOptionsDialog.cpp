// The compression options dialog of AVISaveOptions: the installed video
// compressors in a list, the quality (0 to 100) and the key-frame interval.
#include "SaveOptionsDialog.h"

#include "Platform/Window/BasicControls.h"
#include "Platform/Window/Dialog.h"
#include "Platform/Window/ListControls.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Shows the video compression dialog and carries its choices to and from an AVICOMPRESSOPTIONS.
// The layout is built once and shared by the modal and modeless entry points, which both pass the
// options pointer to one dialog procedure. That procedure fills the controls from the options at
// start and writes them back only on OK. The options must therefore stay alive until the dialog
// has ended.
const DialogTemplate& Template()
{
    static const DialogTemplate tmpl = [] {
        DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.cx = 220;
        t.cy = 90;
        t.caption = "Video Compression";
        t.fontFace = "MS Shell Dlg";
        t.fontPointSize = 8;
        auto item = [&](const char* cls, const char* text, WORD id, DWORD style, short x, short y, short cx, short cy) {
            DialogItemTemplate i;
            i.className = cls;
            i.text = text;
            i.id = id;
            i.style = WS_CHILD | WS_VISIBLE | style;
            i.x = x, i.y = y, i.cx = cx, i.cy = cy;
            t.items.push_back(i);
        };
        item("Static", "&Compressor:", 0xFFFF, SS_LEFT, 7, 9, 60, 8);
        item("ComboBox", "", kAviOptionsCompressor, CBS_DROPDOWNLIST | WS_TABSTOP, 70, 7, 143, 80);
        item("Static", "Compression &Quality:", 0xFFFF, SS_LEFT, 7, 28, 80, 8);
        item("Edit", "", kAviOptionsQuality, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 90, 26, 40, 12);
        item("Static", "&Key Frame Every", 0xFFFF, SS_LEFT, 7, 46, 80, 8);
        item("Edit", "", kAviOptionsKeyFrames, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 90, 44, 40, 12);
        item("Static", "frames", 0xFFFF, SS_LEFT, 134, 46, 40, 8);
        item("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 68, 50, 14);
        item("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 163, 68, 50, 14);
        return t;
    }();
    return tmpl;
}

std::string Narrow(const std::wstring& text)
{
    std::string out;
    // Characters outside ASCII become '?', one for each wchar_t, so 'é' shows as '?'.
    for (wchar_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

int NumberOf(HWND dialog, int id, int fallback)
{
    char text[32] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    // Only an empty field gives the fallback; a typed 0 is returned as 0.
    return text[0] ? std::atoi(text) : fallback;
}

INT_PTR CALLBACK OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* options = reinterpret_cast<AVICOMPRESSOPTIONS*>(lParam);
        // Keeps the options pointer with the window, since WM_COMMAND does not carry it.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        HWND list = GetDlgItem(dialog, kAviOptionsCompressor);
        int selected = 0;
        int index = 0;
        for (const auto& [handler, name] : AviVideoCompressorChoices()) {
            const int at = static_cast<int>(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Narrow(name).c_str())));
            // The handler travels as item data, so OK can read it back without looking up the name
            // again.
            SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(handler));
            // The combo box has no CBS_SORT, so strings are appended and index matches the list
            // position. With no match, the first entry stays selected.
            if (options && handler == options->fccHandler)
                selected = index;
            ++index;
        }
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        // Options hold quality as 0 to 10000, the field as 0 to 100: 7550 shows as 75. A value
        // above 10000, such as -1 stored in the DWORD, shows as 75 too.
        const int quality = options && options->dwQuality <= 10000 ? int(options->dwQuality / 100) : 75;
        // An interval of zero, or null options, shows as 15.
        const int every = options && options->dwKeyFrameEvery ? int(options->dwKeyFrameEvery) : 15;
        SetDlgItemTextA(dialog, kAviOptionsQuality, std::to_string(quality).c_str());
        SetDlgItemTextA(dialog, kAviOptionsKeyFrames, std::to_string(every).c_str());
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        auto* options = reinterpret_cast<AVICOMPRESSOPTIONS*>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDOK && options) {
            HWND list = GetDlgItem(dialog, kAviOptionsCompressor);
            const LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
            // With nothing selected, CB_GETCURSEL gives a negative value and the previous handler
            // is kept.
            if (at >= 0)
                options->fccHandler = static_cast<DWORD>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
            options->fccType = streamtypeVIDEO;
            const int quality = NumberOf(dialog, kAviOptionsQuality, 75);
            // Clamps before scaling back: 250 becomes 100 and is stored as 10000, while 75 is
            // stored as 7500.
            options->dwQuality = static_cast<DWORD>(std::min(std::max(quality, 0), 100) * 100);
            // An emptied field counts as 0 here, not as the 15 shown at the start, and so turns
            // key frames off below.
            const int every = NumberOf(dialog, kAviOptionsKeyFrames, 0);
            options->dwKeyFrameEvery = static_cast<DWORD>(std::max(every, 0));
            options->dwFlags |= AVICOMPRESSF_VALID;
            // The flag follows the interval in both directions, so one left from an earlier choice
            // is cleared; other flags stay as they were.
            if (every > 0)
                options->dwFlags |= AVICOMPRESSF_KEYFRAMES;
            else
                options->dwFlags &= ~static_cast<DWORD>(AVICOMPRESSF_KEYFRAMES);
        }
        // Cancel reaches this point with the options untouched. The 1 is what
        // RunAviSaveOptionsDialog takes as OK.
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

HWND CreateAviSaveOptionsDialog(HWND parent, AVICOMPRESSOPTIONS* options)
{
    return CreateDialogIndirectParamA(nullptr, Template(), parent, OptionsProc, reinterpret_cast<LPARAM>(options));
}

bool RunAviSaveOptionsDialog(HWND parent, AVICOMPRESSOPTIONS* options)
{
    // Comparing with 1 makes a dialog that could not be created, which returns 0 or -1, count as
    // not confirmed.
    return DialogBoxIndirectParamA(nullptr, Template(), parent, OptionsProc, reinterpret_cast<LPARAM>(options)) == 1;
}
