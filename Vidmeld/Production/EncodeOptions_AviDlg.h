// The AVI option dialog: the video compressors of the compressor table, the
// engine's audio encoders with the formats each offers, and the audio
// encoding flag and details text in section "EncodeOptions_Avi" of
// "\prodconfig.dat". The encoder and format lists and the open encoder are
// shared by every AVI dialog of the process.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Kernel/AfxColl.h"

class CEncodeOptions_AviDlg : public CDialog {
public:
    explicit CEncodeOptions_AviDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();
    void ListVideoCompressors();
    // Compressors of the audio kind into the "Format:" list: the table
    // holds video compressors only, so the list stays empty.
    void ListAudioCompressors();
    static void ListAudioCodecs();
    void OnFormatChanged();
    // The formats of the encoder (an index of the codec lists).
    static void ListCodecFormats(int codec);
    // The formats of every encoder writing this format tag (85 MPEG Layer-3).
    static void ListFormatsOfTag(int formatTag);
    // The MP3 formats at 22050 Hz: the chosen text, "" when there is none.
    static CString ChooseMp3Format();

    // One format as the lists show it: "%d, Mono, %.3f kb/s" or Stero.
    static CString FormatText(int sampleRate, int channels, int bytesPerSecond);

    static CStringArray s_arrCodecNames;
    static CStringArray s_arrCodecIds; // the encoders' engine names
    static CStringArray s_arrFormatTexts;
    static int s_nOpenCodec; // -1 when none is open

    int m_nAudioEncoding = 0;
    CString m_strDetails;
    int m_nCompressor = 0;
    int m_nProperties = 0;
    int m_nFormat = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()
};
