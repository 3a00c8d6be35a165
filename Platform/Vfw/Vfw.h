// The AVIFile functions and the video compression manager, over our own
// RIFF AVI 1.0 writer and reader (hdrl, strl, movi, idx1).
//
// - A file opened for writing keeps its index in memory and writes its
//   headers when it is released; a file that exists already and is opened
//   for writing without OF_CREATE keeps its streams and frames and takes
//   further ones behind them.
// - The compression manager is a table of installable compressors: the
//   uncompressed DIB one is always there; others are installed at run time
//   (ICInstallCompressor).
// - AVISaveOptions asks through a replaceable chooser; without one it
//   shows our compression dialog for each video stream.
// - Damaged files are read as far as they are whole; nothing reads outside
//   a chunk or the file.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinTypes.h"
#include "Platform/WinMM/MMSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef SND_MEMORY
#define SND_MEMORY 0x0004
#endif
#ifndef SND_FILENAME
#define SND_FILENAME 0x00020000L
#endif

typedef DWORD FOURCC;
#define VFW_FOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#ifndef mmioFOURCC
#define mmioFOURCC(a, b, c, d) VFW_FOURCC(a, b, c, d)
#endif

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')
#define comptypeDIB mmioFOURCC('D', 'I', 'B', ' ')
#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')

#define AVIIF_KEYFRAME 0x00000010L
#define AVIIF_LIST 0x00000001L

#define AVICOMPRESSF_INTERLEAVE 0x00000001
#define AVICOMPRESSF_DATARATE 0x00000002
#define AVICOMPRESSF_KEYFRAMES 0x00000004
#define AVICOMPRESSF_VALID 0x00000008

#ifndef OF_READ
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_CREATE 0x1000
#endif

#define ICMODE_COMPRESS 1
#define ICMODE_DECOMPRESS 2
#define ICMODE_QUERY 4

#define MAKE_AVIERR(error) ((HRESULT)(0x80040000UL | (0x4000 + (error))))
#define AVIERR_OK 0L
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)
#ifndef REGDB_E_CLASSNOTREG
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#endif

struct AVIFileObject;
struct AVIStreamObject;
struct AVIGetFrameObject;
typedef AVIFileObject* PAVIFILE;
typedef AVIStreamObject* PAVISTREAM;
typedef AVIGetFrameObject* PGETFRAME;

struct AVIFILEINFOA {
    DWORD dwMaxBytesPerSec;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwStreams;
    DWORD dwSuggestedBufferSize;
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwLength;
    DWORD dwEditCount;
    char szFileType[64];
};

struct AVISTREAMINFOA {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};

struct AVICOMPRESSOPTIONS {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwKeyFrameEvery;
    DWORD dwQuality;
    DWORD dwBytesPerSecond;
    DWORD dwFlags;
    LPVOID lpFormat;
    DWORD cbFormat;
    LPVOID lpParms;
    DWORD cbParms;
    DWORD dwInterleaveEvery;
};
typedef AVICOMPRESSOPTIONS* LPAVICOMPRESSOPTIONS;

struct ICINFO {
    DWORD dwSize;
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwVersion;
    DWORD dwVersionICM;
    wchar_t szName[16];
    wchar_t szDescription[128];
    wchar_t szDriver[128];
};

struct ICOpenObject;
typedef ICOpenObject* HIC;

// An installable video compressor: compresses DIB frames and turns its own
// frames back into DIBs.
class IVideoCompressor {
public:
    virtual ~IVideoCompressor() = default;
    // Starts compressing pictures of format in (header and any colour
    // table); out receives the stored format. quality 0..10000, -1 default.
    virtual bool BeginCompress(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int quality, int keyEvery) = 0;
    // One frame of bits (rows as the input format gives them).
    virtual bool Compress(const uint8_t* bits, size_t size, std::vector<uint8_t>& frame, bool& key) = 0;
    // Starts decompressing frames of the stored format into 24-bit bottom-up rows.
    virtual bool BeginDecompress(const std::vector<uint8_t>& format) = 0;
    virtual bool Decompress(const uint8_t* frame, size_t size, uint8_t* rows24) = 0;
};

struct VideoCompressorEntry {
    FOURCC handler;
    std::wstring name;        // short name ("MSVC")
    std::wstring description; // long name
    std::function<std::unique_ptr<IVideoCompressor>()> make;
};

// Adds (or replaces, by handler) a compressor of the table.
void ICInstallCompressor(const VideoCompressorEntry& entry);
// Takes a handler's compressor out of the table; FALSE when it has none.
BOOL ICRemoveCompressor(FOURCC handler);
// The compressor of a handler (case-insensitive), null when none.
std::unique_ptr<IVideoCompressor> ICMakeCompressor(FOURCC handler);

BOOL ICInfo(DWORD fccType, DWORD index, ICINFO* info);
HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT mode);
LRESULT ICGetInfo(HIC hic, ICINFO* info, DWORD size);
LRESULT ICClose(HIC hic);

void AVIFileInit();
void AVIFileExit();
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, void* handler);
ULONG AVIFileRelease(PAVIFILE file);
// Our addition (the release reports nothing): completes a file open for
// writing now, its headers and index written and flushed. AVIERR_OK, or
// AVIERR_FILEWRITE when this or any earlier write of the file failed. The
// file takes no more samples; its release then only closes it.
HRESULT AVIFileFinishWriting(PAVIFILE file);
HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size);
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info);
#define AVIFileOpen AVIFileOpenA
#define AVIFileInfo AVIFileInfoA
#define AVIFileCreateStream AVIFileCreateStreamA

ULONG AVIStreamRelease(PAVISTREAM stream);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
#define AVIStreamInfo AVIStreamInfoA
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size);
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bytes, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);
// buffer null: only the sizes.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead);
LONG AVIStreamLength(PAVISTREAM stream);
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options,
                                void* classId);
// A stream whose edits do not touch the source (here: a reference to it).
HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source);

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// The frame as a packed 24-bit DIB (header then bottom-up rows), owned by
// the frame object until the next call; null when it cannot be read.
LPVOID AVIStreamGetFrame(PGETFRAME frame, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME frame);

// The save-options chooser: true for OK. Replaceable (tests, the dialog).
using AviSaveOptionsChooser = std::function<bool(HWND parent, int streams, PAVISTREAM* list, AVICOMPRESSOPTIONS** options)>;
void SetAviSaveOptionsChooser(AviSaveOptionsChooser chooser);
// The compressors a chooser offers for video streams (handler, name).
std::vector<std::pair<FOURCC, std::wstring>> AviVideoCompressorChoices();
BOOL AVISaveOptions(HWND parent, UINT flags, int streams, PAVISTREAM* list, AVICOMPRESSOPTIONS** options);
LONG AVISaveOptionsFree(int streams, AVICOMPRESSOPTIONS** options);
// Saves the streams into a new file, interleaved as the options ask.
HRESULT AVISaveVA(LPCSTR path, void* classId, void* callback, int streams, PAVISTREAM* list,
                  AVICOMPRESSOPTIONS** options);
