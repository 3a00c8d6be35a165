// AVI files: a small writer (open, choose the compressor once, append DIB
// sections as frames and WAV sound, close), the result texts, a frame
// reader and tools that dump, build, append and merge AVI files.
//
// Choices kept deliberately:
// - A writer's error flag never clears: after a failure every append or
//   compression call gives AVIERR_ERROR, and the caller closes it.
// - A writer works on a file beside its target (a copy of an existing
//   target), which replaces the target only when the close has written it
//   whole; otherwise the close answers the failure and the target stays as
//   it was.
// - Frame periods are whole milliseconds (rate 1000, scale = period).
// - Top-down DIB sections are stored bottom-up, as AVI frames are.
// - WAV sound is found by walking the file's chunks, bounded by the file;
//   its samples are counted as data length / block alignment.
#pragma once

#include "Platform/Kernel/AfxString.h"
#include "Platform/Vfw/Vfw.h"

#include <functional>
#include <vector>

struct AviWriter {
    CString path;        // the target
    CString partialPath; // the file being written
    PAVIFILE file = nullptr;
    WAVEFORMATEX audioFormat{}; // 18 bytes, zero when none
    int framePeriod = 0;        // ms per frame
    PAVISTREAM audioStream = nullptr;
    PAVISTREAM videoStream = nullptr;
    PAVISTREAM compressedStream = nullptr;
    unsigned frameCounter = 0;
    unsigned audioPosition = 0;
    bool error = false;
};

AviWriter* OpenAviWriter(LPCSTR path, int framePeriod, const WAVEFORMATEX* audioFormat);
void GetDefaultAviOptions(CString codecName, AVICOMPRESSOPTIONS* options);
HRESULT SetAviCompression(AviWriter* writer, HBITMAP bitmap, AVICOMPRESSOPTIONS* options, BOOL showDialog, HWND parent);
HRESULT AddAviFrame(AviWriter* writer, HBITMAP bitmap);
HRESULT AppendWavToAvi(AviWriter* writer, LPCSTR source, DWORD flags);
// AVIERR_OK when the file was completed and took the target's place, else
// the failure (nothing of the writer is left on disk then).
HRESULT CloseAviWriter(AviWriter* writer);
unsigned GetAviResultText(HRESULT code, char* buffer, unsigned length);

// The engine's compressors of the compression manager ("msvc": Microsoft
// Video 1 through the loaded libraries); installed once, by every entry
// point of this module.
void InstallEngineVideoCompressors();

// Where CAVI::Error writes (standard error unless replaced).
void SetAviTraceSink(std::function<void(const char*)> sink);

class CAVI {
public:
    CAVI();
    virtual ~CAVI();
    CAVI(const CAVI&) = delete;
    CAVI& operator=(const CAVI&) = delete;

    BOOL Open(LPCSTR path);
    BOOL ReadFrame(int index);
    void Error(HRESULT code);

    AVIFILEINFOA* m_pFileInfo = nullptr;
    BITMAPINFOHEADER* m_pFrameFormat = nullptr; // 24 bits, the file's size
    BYTE* m_pPixels = nullptr;                   // width x height x 3, bottom-up
    PAVIFILE m_pFile = nullptr;
    PAVISTREAM m_pStream = nullptr;
    PGETFRAME m_pGetFrame = nullptr;
};

struct AviVideoCursor {
    int length = 0;
    int firstSample = 0;
    int position = 0;
    PAVISTREAM stream = nullptr;
    PGETFRAME frames = nullptr;
};

struct AviStreamSettings {
    BOOL interleave = FALSE;
    int interval = 0;
    BOOL fixedInterval = TRUE;
    int rate = 0;
};

BOOL OpenAviVideo(LPCSTR path, AviVideoCursor& cursor);
void CloseAviVideo(AviVideoCursor& cursor);
BOOL SaveAviFrameAsBmp(AviVideoCursor& cursor, LPCSTR path);
BOOL DumpAviFramesAsBmp(LPCSTR aviPath, LPCSTR folder);
BOOL BuildAviFromBmpFiles(LPCSTR aviPath, LPCSTR folder, int frameRate);
BOOL MergeAviStreams(LPCSTR videoPath, LPCSTR audioPath, LPCSTR outputPath);
BOOL FillStreamCompressOptions(AVICOMPRESSOPTIONS* options, PAVISTREAM stream, const AviStreamSettings& settings);
int GetAviDurationSeconds(LPCSTR path);
BOOL AppendAviFiles(LPCSTR target, const std::vector<CString>& sources);
BOOL AppendAviFile(LPCSTR target, LPCSTR source);
BOOL CopyAviStreams(PAVIFILE target, LONG& nextVideo, LONG& nextAudio, LONG maxVideo, LONG maxAudio, PAVIFILE source);
DWORD FindVideoCompressor(LPCSTR shortName);
