// The SCORM settings form: title, description, subject and duration of the
// package and whether it is written compressed, kept in section
// "ScormConfi" of the program's "globalconfig.dat".
#pragma once

#include "Platform/Afx/AfxDialog.h"

class CScormConfigDlg : public CDialog {
public:
    explicit CScormConfigDlg(CWnd* parent = nullptr);

    // The radio keys are read without the "ad" prefix and written with it,
    // as the settings files hold them.
    void LoadSettings();
    void SaveSettings();

    CString m_strSettingsFile;
    CString m_strTitle;
    CString m_strDescription;
    CString m_strSubject;
    CString m_strDuration; // "HH:MM:SS"

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
