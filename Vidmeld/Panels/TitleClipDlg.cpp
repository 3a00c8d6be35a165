// The title-clip list and its files.
#include "Vidmeld/Panels/TitleClipDlg.h"
#include "Vidmeld/Shell/ResourceText.h"

#include "ReUse/kvtTimeline/DecorationFiles.h"
#include "ReUse/kvtTimeline/ProjectFileIO.h"
#include "Vidmeld/Panels/CaptionFont.h"
#include "Vidmeld/Panels/TitleClip_Edit.h"
#include "Vidmeld/Shell/NumberFields.h"
#include "Vidmeld/Shell/QorEditor.h"
#include "Vidmeld/res/resource.h"

#include "Platform/Kernel/HeldInt.h"
#include "Platform/Kernel/WinFile.h"

#include <algorithm>
#include <vector>

namespace {

// Fills the list only when the file can be read and its bytes parse as a caption list. The parser
// is not run when the read fails.
bool ReadClip(const CString& path, std::vector<CaptionItem>& captions)
{
    FileImage image;
    return ReadProjectFile(path, image) && ReadCaptionList(image.data(), image.size(), captions);
}

// An empty path counts as missing, which is what ClipPath gives without a data folder.
bool Exists(const CString& path)
{
    return !path.IsEmpty() && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

BEGIN_MESSAGE_MAP(CTitleClipDlg, CDialog)
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_TITLECLIP_NEW, OnNewClip)
    ON_BN_CLICKED(IDC_TITLECLIP_EDIT, OnEditClip)
    ON_BN_CLICKED(IDC_TITLECLIP_DEL, OnDelClip)
    ON_NOTIFY(NM_DBLCLK, IDC_TITLECLIP_LIST, OnListDblClick)
END_MESSAGE_MAP()

CTitleClipDlg::CTitleClipDlg(CWnd* parent) : CDialog(IDD_TITLECLIP, parent) {}

// Ties m_list to the list control. Until this has run the list has no window, which is why
// ListClips, RequireSelectedRow and OnSize test its handle first.
void CTitleClipDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_TITLECLIP_LIST, m_list);
}

BOOL CTitleClipDlg::OnInitDialog()
{
    // The base call runs the data exchange that attaches m_list, so the styles, the column and the
    // rows have to come after it.
    CDialog::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    m_list.InsertColumn(0, LoadText(IDS_TITLECLIP_NAME), LVCFMT_LEFT, 400);
    ListClips();
    return TRUE;
}

// Guards each path built from a name the user typed or a row shows, so a name cannot lead out of
// the clip folder.
bool CTitleClipDlg::IsClipName(const CString& name)
{
    if (name.IsEmpty() || name.FindOneOf("\\/:*?\"<>|") >= 0 || name.Find("..") >= 0)
        return false;
    // The cast to unsigned keeps letters above 0x7F: as a signed char they would be negative, fall
    // below 0x20 and be refused as control characters.
    for (int i = 0; i < name.GetLength(); ++i)
        if (static_cast<unsigned char>(name[i]) < 0x20)
            return false;
    // Trim works on a copy, and a shorter copy means there was white space at an end. " Intro" has
    // 6 characters and trims to 5, so it is refused, while "My Intro" passes.
    CString trimmed = name;
    return trimmed.Trim().GetLength() == name.GetLength();
}

// A folder set in the member wins over the application's program folder. The result is empty when
// neither exists, and ClipPath, ListClips and WriteClip each test for that.
CString CTitleClipDlg::DataFolder() const
{
    if (!m_strDataFolder.IsEmpty())
        return m_strDataFolder;
    CQorEditorApp* app = QorApp();
    return app ? app->m_strProgramFolder : CString();
}

CString CTitleClipDlg::ClipFolder() const { return DataFolder() + "\\Datas\\TitleClips"; }

// With the data folder "D:\Work", the name "Intro" gives "D:\Work\Datas\TitleClips\Intro.tcl". The
// name is not checked here; callers run IsClipName on it before they write or delete.
CString CTitleClipDlg::ClipPath(const CString& name) const
{
    return DataFolder().IsEmpty() ? CString() : ClipFolder() + "\\" + name + ".tcl";
}

void CTitleClipDlg::ListClips()
{
    if (!m_list.GetSafeHwnd())
        return;
    m_list.DeleteAllItems();
    // An empty folder would turn the search path into "\Datas\TitleClips" on the root of the
    // current drive. The old rows are already gone by now, so the list stays empty.
    if (DataFolder().IsEmpty())
        return;
    std::vector<CString> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA(ClipFolder() + "\\*.tcl", &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                CString name = found.cFileName;
                // Cuts the four characters of ".tcl": "Intro.tcl" has 9 and leaves "Intro".
                names.push_back(name.Left(name.GetLength() - 4));
            }
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    // The file search promises no order, so the names are sorted without regard to case before
    // each one's position becomes its row number.
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
    for (size_t i = 0; i < names.size(); ++i)
        m_list.InsertItem(static_cast<int>(i), names[i]);
}

// Returns the first selected row, or -1 after telling the user, so that callers just stop on a
// negative value.
int CTitleClipDlg::RequireSelectedRow()
{
    const int row = m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0)
        AfxMessageBox(LoadText(IDS_SELECT_ITEM), MB_OK);
    return row;
}

// Builds the caption anew from the editor's fields. OnEditClip does the reverse when it loads a
// clip, so a value added here needs its counterpart there.
CaptionItem CTitleClipDlg::ClipCaption(const CTitleClip_Edit& editor)
{
    CaptionItem caption;
    // A start of -1 marks the caption as having no start time.
    caption.record.SetStart(-1);
    TextEffectRecord text;
    StoreLogFont(text, editor.m_font);
    text.SetRect({static_cast<float>(editor.m_nX), static_cast<float>(editor.m_nY),
                  static_cast<float>(editor.m_nWidth), static_cast<float>(editor.m_nHeight)});
    text.SetFillColour(editor.m_clrText);
    text.SetBackgroundColour(static_cast<int32_t>(editor.m_clrBack));
    text.SetAlignment(editor.m_nAlign);
    caption.record.SetTextEffect(text);
    caption.text = editor.m_strText;
    return caption;
}

// CreateDirectoryA makes one level at a time, so "Datas" comes before "TitleClips". The results
// are ignored because the calls also fail when the folders exist; a folder that is really missing
// shows up as a failed write below.
BOOL CTitleClipDlg::WriteClip(const CString& path, const std::vector<CaptionItem>& captions)
{
    if (DataFolder().IsEmpty())
        return FALSE;
    ::CreateDirectoryA(DataFolder() + "\\Datas", nullptr);
    ::CreateDirectoryA(ClipFolder(), nullptr);
    if (ReplaceProjectFile(path, WriteCaptionList(captions)))
        return TRUE;
    AfxMessageBox(LoadText(IDS_TITLECLIP_WRITE_FAILED), MB_OK);
    return FALSE;
}

void CTitleClipDlg::OnNewClip()
{
    CTitleClip_Edit editor;
    if (editor.DoModal() != IDOK)
        return;
    // The name is checked before any path is made from it, and a refused name ends the command
    // with the editor already closed.
    if (!IsClipName(editor.m_strName)) {
        AfxMessageBox(LoadText(IDS_TITLECLIP_BAD_NAME), MB_OK);
        return;
    }
    const CString path = ClipPath(editor.m_strName);
    std::vector<CaptionItem> captions;
    if (Exists(path))
        ReadClip(path, captions);
    captions.push_back(ClipCaption(editor));
    if (WriteClip(path, captions))
        ListClips();
}

void CTitleClipDlg::OnEditClip()
{
    const int row = RequireSelectedRow();
    if (row < 0)
        return;
    const CString oldName = m_list.GetItemText(row, 0);
    const CString oldPath = ClipPath(oldName);
    std::vector<CaptionItem> captions;
    // Stops without a message when the file has gone since the list was filled, cannot be read or
    // holds no caption. The empty test also protects the front() calls below.
    if (!IsClipName(oldName) || !Exists(oldPath) || !ReadClip(oldPath, captions) || captions.empty())
        return;
    const TextEffectRecord text = captions.front().record.TextEffect();
    CTitleClip_Edit editor;
    editor.m_strName = oldName;
    editor.m_strText = captions.front().text;
    const PercentRect rect = text.Rect();
    // A clip file's rectangle may hold any float: the fields take it cut
    // and held to their range.
    editor.m_nX = HeldInt32(rect.x);
    editor.m_nY = HeldInt32(rect.y);
    editor.m_nWidth = HeldInt32(rect.width);
    editor.m_nHeight = HeldInt32(rect.height);
    editor.m_font = ReadLogFont(text);
    editor.m_clrText = text.FillColour();
    editor.m_clrBack = static_cast<COLORREF>(text.BackgroundColour());
    editor.m_nAlign = text.Alignment();
    if (editor.DoModal() != IDOK)
        return;
    if (!IsClipName(editor.m_strName)) {
        AfxMessageBox(LoadText(IDS_TITLECLIP_BAD_NAME), MB_OK);
        return;
    }
    const CString path = ClipPath(editor.m_strName);
    // Windows file names ignore case, so changing "intro" to "Intro" is no rename. Treating it as
    // one would delete the file just written.
    const bool renamed = path.CompareNoCase(oldPath) != 0;
    if (renamed && Exists(path) && AfxMessageBox(LoadText(IDS_TITLECLIP_REPLACE), MB_YESNO) != IDYES)
        return;
    // The new file is written before the old one is deleted, so a failed write leaves the old clip
    // in place.
    if (!WriteClip(path, {ClipCaption(editor)}))
        return;
    if (renamed)
        ::DeleteFileA(oldPath);
    ListClips();
}

void CTitleClipDlg::OnDelClip()
{
    const int row = RequireSelectedRow();
    if (row < 0)
        return;
    const CString name = m_list.GetItemText(row, 0);
    // The row's text is checked like typed input before it becomes a path to delete.
    if (IsClipName(name) && Exists(ClipPath(name)))
        ::DeleteFileA(ClipPath(name));
    m_list.DeleteItem(row);
}

// The size message can arrive before the data exchange has attached the list, hence the handle
// test.
void CTitleClipDlg::OnSize(UINT, int, int)
{
    Default();
    if (!m_list.GetSafeHwnd())
        return;
    CRect client, list;
    GetClientRect(&client);
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    // The top left corner stays and the list grows to 15 pixels from the right and bottom edges.
    // With a client width of 400 and the list at 10, it becomes 375 wide.
    m_list.MoveWindow(list.left, list.top, client.right - 15 - list.left, client.bottom - 15 - list.top, TRUE);
}

void CTitleClipDlg::OnListDblClick(NMHDR*, LRESULT* result)
{
    OnEditClip();
    *result = 0;
}
