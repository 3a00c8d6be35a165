/*
 * Runs drawing and audio trials from buttons, on fixed files. One button paints text with a
 * blurred halo; the others mix two WAV files into a third, play a file, or put a new header before
 * raw samples. Playback goes through the member block and m_audio, which outlive the button
 * handler, while mixing and header writing use local blocks that they free themselves.
 */
#include "Vidmeld/Shell/LabDialg.h"

#include "Platform/Afx/AfxGdi.h"
#include "Platform/GdiPlus/GdiPlus.h"
#include "ReUse/FileManager.h"
#include "Vidmeld/res/resource.h"

#include <cstdlib>
#include <vector>

namespace {

const char kMixFirst[] = "c:\\media\\1_14s.wav";
const char kMixSecond[] = "c:\\media\\soundTest03_14.wav";
const char kMixOutput[] = "c:\\media\\mixTest.wav";
const char kPlayFirst[] = "c:\\test00.wav";
const char kPlaySecond[] = "c:\\media\\pcmTest_00.wav";
const char kHeaderWav[] = "c:\\media\\playaudioTest.wav";
const char kHeaderData[] = "c:\\media\\AudioResample_Exam_01.dat";

// FreePcmBlock leaves the table of buffer pointers, which is freed after it. Clearing the block
// then leaves no stale pointers or sizes behind.
void FreeBlock(AudioPcmBlock& block)
{
    CAudioManager::FreePcmBlock(&block, 0);
    free(block.buffers);
    block = AudioPcmBlock{};
}

} // namespace

BEGIN_MESSAGE_MAP(CLabDialg, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_LAB_HALOTEXT, OnHaloText)
    ON_BN_CLICKED(IDC_LAB_MIXAUDIO, OnMixAudio)
    ON_BN_CLICKED(IDC_LAB_PLAYDATA, OnPlayAudioData)
    ON_BN_CLICKED(IDC_LAB_PLAYAUDIO2, OnPlayAudio2)
    ON_BN_CLICKED(IDC_LAB_SETHEADER, OnSetAudioHeader)
END_MESSAGE_MAP()

CLabDialg::CLabDialg(CWnd* parent) : CDialog(IDD_LAB, parent) {}

CLabDialg::~CLabDialg() { m_audio.Stop(); }

void CLabDialg::ReportFailure()
{
    CString text;
    text.LoadString(IDS_IT_FAILED);
    AfxMessageBox(text, MB_OK);
}

// A client area of 640 by 480 gives a drawing area from (20, 80) to (620, 460). A very small
// window turns the rectangle inside out, which DrawHaloText rejects by its negative width or
// height.
void CLabDialg::OnSize(UINT type, int cx, int cy)
{
    Default();
    GetClientRect(&m_rcDraw);
    m_rcDraw.left += 20;
    m_rcDraw.top += 80;
    m_rcDraw.right -= 20;
    m_rcDraw.bottom -= 20;
}

void CLabDialg::OnPaint()
{
    CPaintDC dc(this);
    if (m_nTextEffect == 0)
        DrawHaloText(&dc);
}

// Paints from back to front: black ground, blurred halo, grey shadow, red text. The same path
// serves the halo, the shadow and the text, so their shapes agree.
void CLabDialg::DrawHaloText(CDC* dc)
{
    using namespace Gdiplus;
    // Under 5 pixels a fifth of the side rounds down to 0, and no bitmap can be made of that size.
    if (m_rcDraw.Width() < 5 || m_rcDraw.Height() < 5)
        return;
    Graphics window(dc->GetSafeHdc());
    SolidBrush black(Color(255, 0, 0, 0));
    window.FillRectangle(&black, m_rcDraw.left, m_rcDraw.top, m_rcDraw.Width(), m_rcDraw.Height());

    // The outline, and a fifth-size copy of it that grows back blurred.
    Bitmap small(m_rcDraw.Width() / 5, m_rcDraw.Height() / 5, &window);
    GraphicsPath path;
    FontFamily family(u"Haettenschweiler");
    StringFormat format;
    path.AddString(u"This is a test.", -1, &family, FontStyleRegular, 100,
                   PointF(REAL(m_rcDraw.left), REAL(m_rcDraw.top)), &format);
    {
        Graphics shrunk(&small);
        shrunk.SetSmoothingMode(SmoothingModeAntiAlias);
        // A path point at x 20 lands at 0.2 * 20 - 0.2 = 3.8 in the small bitmap. Stretched five
        // times it comes to 19, one pixel left of the same point in the full-size text.
        Matrix scale(0.2f, 0, 0, 0.2f, -0.2f, -0.2f);
        shrunk.SetTransform(&scale);
        // The pen is scaled as well: 10 units become 2 pixels here and about 10 again after
        // stretching, half of them outside the letters. The yellow fill then covers the inner
        // half.
        Pen pen(Color(255, 0, 0, 255), 10);
        shrunk.DrawPath(&pen, &path);
        SolidBrush yellow(Color(255, 255, 255, 0));
        shrunk.FillPath(&yellow, &path);
    }
    // This shift stays in force for the halo, the shadow and the text, which keeps them together.
    window.TranslateTransform(50, 50);
    window.SetSmoothingMode(SmoothingModeAntiAlias);
    window.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    window.DrawImage(&small, 0, 0, m_rcDraw.Width(), m_rcDraw.Height());
    // The shadow lies 3 pixels right and down; the shift is taken back before the red text covers
    // most of it.
    window.TranslateTransform(3, 3);
    SolidBrush grey(Color(255, 128, 128, 128));
    window.FillPath(&grey, &path);
    window.TranslateTransform(-3, -3);
    SolidBrush red(Color(255, 255, 0, 0));
    window.FillPath(&red, &path);
}

void CLabDialg::OnHaloText()
{
    // OnPaint draws the text only for effect 0, so the picture appears with the next repaint.
    m_nTextEffect = 0;
    InvalidateRect(&m_rcDraw, FALSE);
}

void CLabDialg::OnMixAudio()
{
    // Each file is loaded twice: the wave players supply the bytes to mix, the blocks supply the
    // format for the result.
    AudioPcmBlock first{}, second{};
    CAudioManager firstOutput, secondOutput;
    if (!m_wavePlayer1.LoadFile(kMixFirst) || !m_wavePlayer2.LoadFile(kMixSecond) ||
        !firstOutput.LoadWavFile(kMixFirst, &first) || !secondOutput.LoadWavFile(kMixSecond, &second) ||
        first.channels == 0 || first.bits == 0) {
        FreeBlock(first);
        FreeBlock(second);
        ReportFailure();
        return;
    }
    BYTE* inputs[2] = {m_wavePlayer1.GetData(), m_wavePlayer2.GetData()};
    DWORD sizes[2] = {m_wavePlayer1.GetDataSize(), m_wavePlayer2.GetDataSize()};
    int channels[2] = {2, 2};
    DWORD mixedBytes = 0;
    BYTE* mixed = nullptr;
    firstOutput.MixPcmBuffers(2, inputs, sizes, channels, 16, &mixedBytes, &mixed);
    // The first block carries the mix, split into its channels.
    first.frames = mixedBytes / (first.channels * (first.bits / 8));
    // Counted back from whole frames, so a partial frame at the end drops out: at 4 bytes a frame,
    // 1003 mixed bytes give 250 frames and 1000 bytes.
    first.bytes = first.frames * first.channels * (first.bits / 8);
    // The samples loaded from the first file go before SplitChannels fills the block from the mix.
    CAudioManager::FreePcmBlock(&first, 0);
    firstOutput.SplitChannels(&first, mixed);
    free(mixed);
    HANDLE file = nullptr;
    const int written = firstOutput.AppendWavData(file, kMixOutput, &first);
    if (file)
        CloseHandle(file);
    FreeBlock(first);
    FreeBlock(second);
    // Looked at only after the handle and both blocks are released, so success and failure share
    // one cleanup.
    if (!written) {
        ReportFailure();
        return;
    }
    AfxMessageBox("Ok", MB_OK);
}

void CLabDialg::PlayFile(LPCSTR path)
{
    // The queue owns the blocks already handed to it.
    m_block = AudioPcmBlock{};
    // Until QueueBlock takes the block it belongs to this method, so a failed load, an empty file
    // or a failed open frees it here.
    if (!m_audio.LoadWavFilePlanar(path, &m_block) || m_block.frames == 0 || !m_audio.Open(&m_block)) {
        FreeBlock(m_block);
        ReportFailure();
        return;
    }
    m_audio.QueueBlock(&m_block);
}

void CLabDialg::OnPlayAudioData() { PlayFile(kPlayFirst); }

void CLabDialg::OnPlayAudio2() { PlayFile(kPlaySecond); }

BOOL CLabDialg::PutHeaderBeforeData(LPCSTR wavPath, LPCSTR dataPath)
{
    // Both inputs are read before the WAV file is replaced.
    DWORD dataSize = 0;
    BYTE* data = nullptr;
    AudioPcmBlock block{};
    CAudioManager files;
    // With fewer than 8 bits, bits / 8 would be 0 and the frame count below would divide by zero.
    if (!files.LoadWavFile(wavPath, &block) || block.channels == 0 || block.bits < 8 ||
        !ReadWholeFile(dataPath, &dataSize, &data)) {
        FreeBlock(block);
        return FALSE;
    }
    // Only the block's format goes into the header.
    CAudioManager::FreePcmBlock(&block, 0);
    free(block.buffers);
    block.buffers = nullptr;
    block.bytes = dataSize;
    // Rounds down to whole frames while bytes keeps the full size: 1003 bytes of 16-bit stereo
    // count as 250 frames.
    block.frames = dataSize / (block.channels * (block.bits / 8));
    // The new file takes the old one's place only when written whole.
    const BOOL replaced = RewriteFileSafely(wavPath, FALSE, [&](LPCSTR temporary) {
        DWORD written = 0;
        // The header has to be written before the samples follow it. A write that ends short
        // counts as a failure, even when it reports no error.
        return files.WriteWavHeader(temporary, &block) && WriteFileAt(temporary, data, -1, dataSize, &written) >= 0 &&
               written == dataSize;
    });
    // Reached whether or not the rewrite succeeded; this array came from ReadWholeFile and needs
    // delete[], unlike the block's table.
    delete[] data;
    return replaced;
}

void CLabDialg::OnSetAudioHeader()
{
    if (!PutHeaderBeforeData(kHeaderWav, kHeaderData)) {
        ReportFailure();
        return;
    }
    AfxMessageBox("OK.", MB_OK);
}

void CLabDialg::OnCancel()
{
    // Playback ends before the dialog closes; the destructor stops it too, for a dialog that ends
    // another way.
    m_audio.Stop();
    CDialog::OnCancel();
}
