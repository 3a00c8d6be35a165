// A developer window: a halo text drawn with GDI+ (a blurred, enlarged copy
// of the outline behind a shadow and the filled text), and sound trials on
// fixed files: mixing two WAV files into a third, playing a WAV file, and
// putting a WAV header before raw samples.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "ReUse/Audio/AudioManager.h"
#include "ReUse/Audio/SampleOutput.h"
#include "ReUse/Audio/WavePlayer.h"

class CLabDialg : public CDialog {
public:
    explicit CLabDialg(CWnd* parent = nullptr);
    ~CLabDialg() override;

    void OnOK() override {}
    void OnCancel() override;

    afx_msg void OnHaloText();
    afx_msg void OnMixAudio();
    afx_msg void OnPlayAudioData();
    afx_msg void OnPlayAudio2();
    afx_msg void OnSetAudioHeader();
    // A new WAV file at wavPath: its header for the whole of the data
    // file, then the data file's bytes. FALSE (the old file kept) when an
    // input is missing or the file cannot be written whole.
    static BOOL PutHeaderBeforeData(LPCSTR wavPath, LPCSTR dataPath);

    // 0 draws the halo text.
    int m_nTextEffect = 0;
    CRect m_rcDraw;
    CWavePlayer m_wavePlayer1;
    CWavePlayer m_wavePlayer2;
    CAudioPlayerWin32 m_mp3Output;
    CAudioManager m_audio;
    AudioPcmBlock m_block{};

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    void DrawHaloText(CDC* dc);
    // Loads the WAV file into the sound block and plays it.
    void PlayFile(LPCSTR path);
    // The message of a trial that could not be made.
    static void ReportFailure();
};
