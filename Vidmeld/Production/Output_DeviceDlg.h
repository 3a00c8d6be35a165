// The output wizard's page of the file and device targets: a profile chosen
// in a picture picker under the selector box, its eight encoder settings
// (filled from the profile's lists with its defaults selected), the
// output's name and the folder it goes to.
#pragma once

#include "Platform/GdiPlus/GdiPlus.h"
#include "Platform/Kernel/AfxColl.h"
#include "Vidmeld/Production/DeviceProfiles.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"
#include "Vidmeld/Shell/SelectDlg.h"
#include "Vidmeld/Shell/xSkinButton_VideoEditor.h"

#include <vector>

class COutput_DeviceDlg : public CBaseSkinDlg {
public:
    explicit COutput_DeviceDlg(CWnd* parent = nullptr);
    ~COutput_DeviceDlg() override;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    // Reads the profile file once (deciphered in memory); the pictures wait
    // until one is shown.
    void LoadProfiles();
    // The profiles' pictures from the picture folder (null where a picture
    // is missing or unreadable), read once for the profiles loaded.
    void LoadPictures();
    // A profile's picture, null without one.
    Gdiplus::Image* PictureAt(int index);
    void ShowProfile();
    void SetTargetLabel(const CString& text);
    // The chosen profile, null when the page has none.
    const DeviceProfile* SelectedProfile() const;
    // The text of a combo's selection ("" without one).
    CString SelectedText(int id) const;
    void OnBrowse();

    CxSkinButton_VideoEditor m_btnBrowse;
    CString m_strName;
    CString m_strFolder;
    CString m_strProfileFile;
    CString m_strPictureFolder;
    DeviceProfileList m_profiles;
    int m_nSelected = 0;
    CPtrArray m_arrPictures; // of Gdiplus::Image*, owned; see LoadPictures
    CPtrArray m_arrNameLists;
    CStringArray m_arrNames;
    CStringArray m_arrIconNames;
    CSelectDlg_Modal m_dlgPicker;
    CRect m_rcSelector;
    CRect m_rcPicker;
    int m_nProfileCount = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void FreePictures();
    // Empties the combo and appends the comma-separated list's items,
    // trimmed; returns them.
    std::vector<CString> FillComboFromList(int id, std::string_view list);
    // Selects the item that begins with the text.
    void SelectStarting(int id, const CString& text);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg LRESULT OnProfilePicked(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
