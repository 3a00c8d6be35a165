// The encoder settings the imaging kit keeps with a picture: JPEG quality,
// resolution and the codec options of TIFF, GIF, JPEG, PNG and camera-raw
// pictures, each a group of radio buttons; and the report of a JPEG
// picture's EXIF record, shown by "Exif".
#pragma once

#include "Platform/ImageKit/KitExif.h"
#include "Vidmeld/Shell/BaseSkinDlg.h"

#include <string>

// The EXIF report's text of a record: one line per item the record holds.
std::string ExifReport(const ImageKit::ExifInfo& info);

class CDlgOptions : public CBaseSkinDlg {
public:
    explicit CDlgOptions(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    int tiffCompression = 0;
    int gifOption = 0;
    int jpegOption = 0;
    int pngOption = 0;
    int rawInterpolation = 0;
    const ImageKit::ExifInfo* exifInfo = nullptr; // may be null
    float jpegQuality = 0.0f;                     // 0 to 100
    long xDpi = 0;                                // 0 to 10000
    UINT yDpi = 0;                                // 0 to 10000

    CxSkinButton_VideoEditor m_btnExif;
    CxSkinButton_VideoEditor m_btnOk;
    CxSkinButton_VideoEditor m_btnCancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnExif();
    DECLARE_MESSAGE_MAP()
};
