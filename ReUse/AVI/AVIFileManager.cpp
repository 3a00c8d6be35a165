/*
 * Writes, reads and edits AVI files through Video for Windows. A writer goes from OpenAviWriter
 * through an optional SetAviCompression to AddAviFrame and AppendWavToAvi, and ends in
 * CloseAviWriter, which frees it; the AviWriter struct carries the streams, the counters and the
 * error flag between these calls. Frames enter as DIB sections, which the helpers at the top turn
 * into a stream format and bottom-up bits. CAVI decodes single frames into a packed pixel buffer,
 * and AviVideoCursor does the same job for the BMP export. The remaining functions build, merge,
 * append and measure whole files, each opening and releasing its own handles.
 */
#include "AVIFileManager.h"

#include "ReUse/FileManager.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// The bitmap's DIB section, or false when it is not one.
bool ReadDibSection(HBITMAP bitmap, DIBSECTION& section)
{
    // GetObjectA fills a whole DIBSECTION only for bitmaps that have one; for a device-dependent
    // bitmap it returns the smaller BITMAP size, so comparing the size tells them apart. A
    // negative height is accepted because it marks a top-down section.
    return bitmap && GetObjectA(bitmap, sizeof(DIBSECTION), &section) == static_cast<int>(sizeof(DIBSECTION)) &&
           section.dsBm.bmBits && section.dsBmih.biWidth > 0 && section.dsBmih.biHeight != 0;
}

// Bytes in one row, padded to a multiple of four as DIB rows are. A width of 5 at 24 bits is 120
// bits: (120 + 31) / 32 = 4 words, so 16 bytes.
size_t DibStride(const BITMAPINFOHEADER& h)
{
    // The width is widened to size_t first, so the product with the bit count is not formed in
    // 32-bit arithmetic on 64-bit builds.
    return ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
}

// The stream format of a DIB section: its header (height made positive:
// rows are stored bottom-up) and colour table.
std::vector<uint8_t> DibFormat(HBITMAP bitmap, const DIBSECTION& section)
{
    BITMAPINFOHEADER header = section.dsBmih;
    // This comes before the size calculation below, which multiplies by the height and needs it
    // positive.
    header.biHeight = std::abs(header.biHeight);
    // 32-bit sections report their standard masks as bit fields: plain RGB.
    if (header.biCompression == 3 && header.biBitCount == 32 && section.dsBitfields[0] == 0xFF0000 &&
        section.dsBitfields[1] == 0xFF00 && section.dsBitfields[2] == 0xFF)
        header.biCompression = 0;
    // An uncompressed DIB may leave its image size at zero. MakeVideoStream takes its suggested
    // buffer size from this field, so it is worked out here.
    if (header.biSizeImage == 0)
        header.biSizeImage = static_cast<DWORD>(DibStride(header) * header.biHeight);
    // Only depths up to 8 bits carry a colour table. A biClrUsed of zero means the full table, so
    // an 8-bit section gets 1 << 8 = 256 entries and a 24-bit one gets none.
    const UINT colours = header.biBitCount <= 8 ? (header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount) : 0;
    // The layout is the header followed directly by the colour table, four bytes for each entry.
    std::vector<uint8_t> format(sizeof(BITMAPINFOHEADER) + 4 * size_t(colours), 0);
    if (colours) {
        header.biClrUsed = colours;
        // The colour table can only be read through a device context that has the bitmap selected.
        // The previous object is selected back before the context is deleted, which releases the
        // caller's bitmap from it.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        GetDIBColorTable(dc, 0, colours, reinterpret_cast<RGBQUAD*>(format.data() + sizeof(BITMAPINFOHEADER)));
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // The header is copied last because the colour table branch still changes biClrUsed.
    std::memcpy(format.data(), &header, sizeof(header));
    return format;
}

// The bits of a DIB section, bottom-up.
std::vector<uint8_t> DibBits(const DIBSECTION& section)
{
    const BITMAPINFOHEADER& h = section.dsBmih;
    // Source and result share the same stride, so whole rows can be copied with their padding.
    const size_t stride = DibStride(h);
    const int height = std::abs(h.biHeight);
    std::vector<uint8_t> bits(stride * height);
    const auto* source = static_cast<const uint8_t*>(section.dsBm.bmBits);
    // A positive height means that the rows already lie bottom-up, so one copy is enough.
    if (h.biHeight > 0) {
        std::memcpy(bits.data(), source, bits.size());
    } else {
        // A top-down section is turned over row by row: with a height of 3, result row 0 comes
        // from source row 2 and row 2 from source row 0.
        for (int y = 0; y < height; ++y)
            std::memcpy(bits.data() + stride * y, source + stride * (height - 1 - y), stride);
    }
    return bits;
}

// Creates the plain video stream that the compressed stream is later laid over. Frames are not
// written to it directly; AddAviFrame writes to the compressed stream.
HRESULT MakeVideoStream(AviWriter* writer, HBITMAP bitmap, const DIBSECTION& section)
{
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = 0;
    // Frames per second are rate / scale, so a period of 40 ms gives 1000 / 40 = 25. A period of
    // zero would leave no valid frame rate, so callers must pass a positive one.
    info.dwScale = static_cast<DWORD>(writer->framePeriod);
    info.dwRate = 1000;
    const std::vector<uint8_t> format = DibFormat(bitmap, section);
    // DibFormat has filled in biSizeImage even when the section left it at zero, which is why the
    // value is read from the built format and not from the section.
    info.dwSuggestedBufferSize = reinterpret_cast<const BITMAPINFOHEADER*>(format.data())->biSizeImage;
    info.rcFrame = RECT{0, 0, section.dsBmih.biWidth, std::abs(section.dsBmih.biHeight)};
    return AVIFileCreateStreamA(writer->file, &writer->videoStream, &info);
}

// Tells the stream how the incoming frames are laid out. On a compressed stream this is the
// compressor's input format, so it has to be set before the first frame is written.
HRESULT SetStreamFormat(PAVISTREAM stream, HBITMAP bitmap, const DIBSECTION& section)
{
    std::vector<uint8_t> format = DibFormat(bitmap, section);
    return AVIStreamSetFormat(stream, 0, format.data(), static_cast<LONG>(format.size()));
}

// Guards g_trace, which SetAviTraceSink may replace while another thread is tracing.
std::mutex g_traceLock;
std::function<void(const char*)> g_trace;

void Trace(const char* text)
{
    // The sink is copied under the lock and called after the lock is released. A sink may
    // therefore call SetAviTraceSink itself without deadlocking on the mutex, which is not
    // recursive.
    std::function<void(const char*)> sink;
    {
        std::lock_guard<std::mutex> lock(g_traceLock);
        sink = g_trace;
    }
    if (sink)
        sink(text);
    else
        std::fputs(text, stderr);
}

} // namespace

// Replaces the trace sink for the whole process. Passing an empty function brings back the output
// to standard error.
void SetAviTraceSink(std::function<void(const char*)> sink)
{
    std::lock_guard<std::mutex> lock(g_traceLock);
    g_trace = std::move(sink);
}

// ------------------------------------------------------------------ writer

AviWriter* OpenAviWriter(LPCSTR path, int framePeriod, const WAVEFORMATEX* audioFormat)
{
    // A missing path is refused before AVIFileInit, so this return owes no AVIFileExit.
    if (!path || !*path)
        return nullptr;
    InstallEngineVideoCompressors();
    // Balanced by AVIFileExit in the failure branch below or, once a writer has been handed out,
    // in CloseAviWriter. Each writer must therefore be closed exactly once.
    AVIFileInit();
    // The writer works on a file beside the target (a copy of an existing
    // one, whose frames it keeps), which takes the target's place when the
    // writer is closed whole.
    std::string folder = path;
    // The folder keeps its separator: "clips\a.avi" gives "clips\", and a bare "a.avi" gives ".".
    // Keeping the working file in the target's folder puts both on one volume, which the final
    // move needs because it does not allow a copy across volumes.
    const size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? "." : folder.substr(0, cut + 1);
    char partial[MAX_PATH] = {};
    PAVIFILE file = nullptr;
    const bool existing = FileExists(path) != FALSE;
    // With a unique number of 0, GetTempFileNameA creates the empty file itself. CopyFileA is
    // therefore told not to fail when its destination exists.
    const bool ready = GetTempFileNameA(folder.c_str(), "avi", 0, partial) &&
                       (!existing || CopyFileA(path, partial, FALSE));
    // A copied target is opened without OF_CREATE, since that flag would empty it. For a new
    // target the empty temporary file is created afresh.
    if (!ready || AVIFileOpenA(&file, partial, existing ? OF_WRITE : (OF_WRITE | OF_CREATE), nullptr) != AVIERR_OK) {
        // The name is still empty when GetTempFileNameA failed, and then there is nothing to
        // delete.
        if (*partial)
            DeleteFileA(partial);
        AVIFileExit();
        return nullptr;
    }
    auto* writer = new AviWriter;
    writer->path = path;
    writer->partialPath = partial;
    writer->file = file;
    // Without a format from the caller the field stays zero. AppendWavToAvi reads a channel count
    // of 0 as "not chosen yet" and adopts the format of the first sound.
    if (audioFormat)
        writer->audioFormat = *audioFormat;
    writer->framePeriod = framePeriod;
    return writer;
}

// Sets just the five fields below and leaves the others as they are, so the caller should pass a
// zeroed structure.
void GetDefaultAviOptions(CString, AVICOMPRESSOPTIONS* options)
{
    if (!options)
        return;
    options->fccType = streamtypeVIDEO;
    options->fccHandler = mmioFOURCC('m', 's', 'v', 'c');
    options->dwKeyFrameEvery = 15;
    // Quality runs from 0 to 10000 in Video for Windows, so this is the middle of the scale.
    options->dwQuality = 5000;
    // This flag is what makes the key frame distance of 15 above count.
    options->dwFlags = AVICOMPRESSF_KEYFRAMES;
}

namespace {

// The checks every frame and compression call makes, then the video stream
// made from the first bitmap: 0 or the failure (a failed stream sets the
// error flag).
HRESULT StartWriterCall(AviWriter* writer, HBITMAP bitmap, DIBSECTION& section)
{
    // The order of the checks decides the answer: a bad bitmap gives AVIERR_BADPARAM even on a
    // writer that has already failed. Neither of the first two refusals sets the error flag, so a
    // valid call can still follow.
    if (!writer)
        return AVIERR_BADHANDLE;
    if (!ReadDibSection(bitmap, section))
        return AVIERR_BADPARAM;
    if (writer->error)
        return AVIERR_ERROR;
    HRESULT hr = AVIERR_OK;
    // The stream is made on the first call that gets this far and reused afterwards, so the first
    // bitmap fixes its frame rectangle.
    if (!writer->videoStream && (hr = MakeVideoStream(writer, bitmap, section)) != AVIERR_OK)
        writer->error = true;
    return hr;
}

// The stream that frames are written to, with the bitmap's format. With
// freeOptions the options' data (from the compression dialog or the caller)
// is freed once the stream has been made from it, whatever the outcome.
HRESULT MakeCompressedStream(AviWriter* writer, AVICOMPRESSOPTIONS* options, HBITMAP bitmap, const DIBSECTION& section,
                             bool freeOptions = false)
{
    HRESULT hr = AVIMakeCompressedStream(&writer->compressedStream, writer->videoStream, options, nullptr);
    // Freed before the result is looked at, so the failure path does not leak. AVISaveOptionsFree
    // expects an array of pointers, and the address of the single pointer serves as an array of
    // one.
    if (freeOptions)
        AVISaveOptionsFree(1, &options);
    if (hr == AVIERR_OK)
        hr = SetStreamFormat(writer->compressedStream, bitmap, section);
    if (hr != AVIERR_OK)
        writer->error = true;
    return hr;
}

} // namespace

// Chooses the compressor, which can be done once and only before the first frame, because
// AddAviFrame settles on uncompressed frames when none has been chosen. The bitmap supplies the
// size and format; it is not written as a frame.
HRESULT SetAviCompression(AviWriter* writer, HBITMAP bitmap, AVICOMPRESSOPTIONS* options, BOOL showDialog, HWND parent)
{
    DIBSECTION section{};
    // A second choice is refused without setting the error flag, so frames can still be added
    // afterwards. A null writer, a failed writer or a bad bitmap falls through to StartWriterCall,
    // which has its own code for each.
    if (writer && !writer->error && writer->compressedStream && ReadDibSection(bitmap, section))
        return AVIERR_COMPRESSOR;
    HRESULT hr = StartWriterCall(writer, bitmap, section);
    if (hr != AVIERR_OK)
        return hr;
    AVICOMPRESSOPTIONS zeroed{};
    // The dialog and the stream call both need a structure to work on, so a local zeroed one
    // stands in when the caller passes null.
    AVICOMPRESSOPTIONS* chosen = options ? options : &zeroed;
    // The dialog works on the video stream, which StartWriterCall has made sure exists. Cancelling
    // sets the error flag, so the writer then accepts nothing more and can only be closed.
    if (showDialog && !AVISaveOptions(parent, 0, 1, &writer->videoStream, &chosen)) {
        AVISaveOptionsFree(1, &chosen);
        writer->error = true;
        return AVIERR_USERABORT;
    }
    // The data attached to the options is freed here even when the caller supplied them, so the
    // caller must not use or free their format and parameter pointers afterwards.
    return MakeCompressedStream(writer, chosen, bitmap, section, true);
}

HRESULT AddAviFrame(AviWriter* writer, HBITMAP bitmap)
{
    DIBSECTION section{};
    HRESULT hr = StartWriterCall(writer, bitmap, section);
    if (hr != AVIERR_OK)
        return hr;
    // No compressor was chosen before the first frame, so an uncompressed DIB stream is made. From
    // then on SetAviCompression answers AVIERR_COMPRESSOR.
    if (!writer->compressedStream) {
        AVICOMPRESSOPTIONS options{};
        // These options are local and own no extra data, so MakeCompressedStream is left at its
        // default of not freeing them.
        options.fccType = streamtypeVIDEO;
        options.fccHandler = comptypeDIB;
        if ((hr = MakeCompressedStream(writer, &options, bitmap, section)) != AVIERR_OK)
            return hr;
    }
    std::vector<uint8_t> bits = DibBits(section);
    // The counter is the frame's position in the stream, starting at 0, and each call writes one
    // sample.
    hr = AVIStreamWrite(writer->compressedStream, static_cast<LONG>(writer->frameCounter), 1, bits.data(),
                        static_cast<LONG>(bits.size()), AVIIF_KEYFRAME, nullptr, nullptr);
    if (hr != AVIERR_OK) {
        writer->error = true;
        return hr;
    }
    // Counted only after a successful write, so the number equals the frames written through this
    // writer.
    ++writer->frameCounter;
    return AVIERR_OK;
}

namespace {

// What ParseWav finds. The data pointer points into the parsed bytes and owns nothing, so those
// bytes must outlive it.
struct WavData {
    WAVEFORMATEX format{};
    const uint8_t* data = nullptr;
    uint32_t length = 0;
};

// The format and data chunks of WAV bytes, walked within size.
bool ParseWav(const uint8_t* bytes, size_t size, WavData& wav)
{
    // The RIFF tag, the length and the WAVE tag take 12 bytes; anything shorter cannot be
    // compared.
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) || std::memcmp(bytes + 8, "WAVE", 4))
        return false;
    bool haveFormat = false;
    // Each chunk starts with an 8-byte header. The loop condition guarantees that the header is
    // inside the bytes, so the subtraction for room cannot wrap.
    for (size_t at = 12; at + 8 <= size;) {
        uint32_t length;
        std::memcpy(&length, bytes + at + 4, 4);
        const size_t room = size - at - 8;
        const uint8_t* body = bytes + at + 8;
        // The first 16 bytes hold the fields up to the bits per sample. Any extension after them
        // is dropped, which is why cbSize is set to 0.
        if (!std::memcmp(bytes + at, "fmt ", 4) && length >= 16 && length <= room) {
            std::memcpy(&wav.format, body, 16);
            wav.format.cbSize = 0;
            haveFormat = true;
        } else if (!std::memcmp(bytes + at, "data", 4)) {
            // A data chunk that claims more than is there is cut to the rest: a claimed 1000 bytes
            // with 600 left gives 600. The walk ends here, so the format chunk must come before
            // the data.
            wav.data = body;
            wav.length = static_cast<uint32_t>(std::min<size_t>(length, room));
            return haveFormat;
        }
        // A chunk other than the data that runs past the end leaves no place to look for the next
        // one.
        if (length > room)
            break;
        // Chunks are padded to even lengths: a chunk of 5 bytes moves the position by 8 + 5 + 1 =
        // 14.
        at += 8 + size_t(length) + (length & 1);
    }
    return false;
}

} // namespace

// Appends one WAV sound after those already written. The source is a path with SND_FILENAME, or
// the address of complete WAV bytes with SND_MEMORY; the flags must equal one of the two, with no
// others mixed in.
HRESULT AppendWavToAvi(AviWriter* writer, LPCSTR source, DWORD flags)
{
    if (!writer)
        return AVIERR_BADHANDLE;
    if (flags != SND_MEMORY && flags != SND_FILENAME)
        return AVIERR_BADFLAGS;
    if (!source)
        return AVIERR_BADPARAM;
    if (writer->error)
        return AVIERR_ERROR;
    std::vector<uint8_t> file;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
    size_t size = 0;
    if (flags == SND_FILENAME) {
        BYTE* block = nullptr;
        DWORD got = 0;
        // A file that cannot be read sets the error flag and so ends the writer's use, whereas a
        // sound in the wrong format is refused further down and leaves the writer usable.
        if (!FileExists(source) || !ReadFileFromOffset(source, &block, 0, &got) || !block) {
            delete[] block;
            writer->error = true;
            return AVIERR_FILEOPEN;
        }
        // The block read is owned here. It is copied into the vector, which stays alive until the
        // samples have been written, and then released.
        file.assign(block, block + got);
        delete[] block;
        bytes = file.data();
        size = file.size();
    } else {
        // Bytes in memory carry their own length in the RIFF header.
        uint32_t riff;
        // The length at offset 4 counts what follows the first 8 bytes, so a stored 1036 means
        // 1044 bytes in all. The caller must provide a readable buffer of that size.
        std::memcpy(&riff, bytes + 4, 4);
        size = size_t(riff) + 8;
    }
    WavData wav;
    // The block alignment is the divisor for the sample count below, so zero has to be refused
    // here.
    if (!ParseWav(bytes, size, wav) || wav.format.nBlockAlign == 0 || wav.format.nChannels == 0)
        return AVIERR_BADFORMAT;
    // A reference, so adopting a format below stores it in the writer for later sounds.
    WAVEFORMATEX& have = writer->audioFormat;
    // All sounds share one stream and therefore one format, with no conversion. cbSize is not
    // compared, as ParseWav always sets it to 0.
    if (have.nChannels != 0) {
        if (have.wFormatTag != wav.format.wFormatTag || have.nChannels != wav.format.nChannels ||
            have.nSamplesPerSec != wav.format.nSamplesPerSec || have.nAvgBytesPerSec != wav.format.nAvgBytesPerSec ||
            have.nBlockAlign != wav.format.nBlockAlign || have.wBitsPerSample != wav.format.wBitsPerSample)
            return AVIERR_BADFORMAT;
    } else {
        have = wav.format;
    }
    HRESULT hr;
    if (!writer->audioStream) {
        AVISTREAMINFOA info{};
        info.fccType = streamtypeAUDIO;
        // One sample is one block across all channels. With a block of 4 bytes at 44100 Hz the
        // rate is 176400, and 176400 / 4 gives back 44100 samples per second.
        info.dwScale = have.nBlockAlign;
        info.dwRate = have.nBlockAlign * have.nSamplesPerSec;
        info.dwSampleSize = have.nBlockAlign;
        // Minus one asks for the default quality.
        info.dwQuality = static_cast<DWORD>(-1);
        if ((hr = AVIFileCreateStreamA(writer->file, &writer->audioStream, &info)) != AVIERR_OK)
            return hr;
        if ((hr = AVIStreamSetFormat(writer->audioStream, 0, &have, sizeof(WAVEFORMATEX))) != AVIERR_OK)
            return hr;
    }
    // The division drops an incomplete last block: 1003 bytes in blocks of 4 give 250 samples, and
    // 1000 bytes are written.
    const LONG samples = static_cast<LONG>(wav.length / have.nBlockAlign);
    hr = AVIStreamWrite(writer->audioStream, static_cast<LONG>(writer->audioPosition), samples,
                        const_cast<uint8_t*>(wav.data), static_cast<LONG>(samples * have.nBlockAlign), 0, nullptr,
                        nullptr);
    if (hr != AVIERR_OK) {
        writer->error = true;
        return hr;
    }
    // The position counts samples, not bytes, so the next sound starts directly after this one.
    writer->audioPosition += static_cast<unsigned>(samples);
    return AVIERR_OK;
}

// Finishes the file, releases everything and moves the result onto the target. The writer is
// deleted on success and on failure alike, so the pointer must not be used after this call.
HRESULT CloseAviWriter(AviWriter* writer)
{
    if (!writer)
        return AVIERR_BADHANDLE;
    // The frames written before a refused call stay: only a failed write
    // leaves a file that is not whole.
    HRESULT hr = writer->file ? AVIFileFinishWriting(writer->file) : AVIERR_ERROR;
    if (writer->audioStream)
        AVIStreamRelease(writer->audioStream);
    // The compressed stream goes before the video stream it was built on, and the file goes last.
    if (writer->compressedStream)
        AVIStreamRelease(writer->compressedStream);
    if (writer->videoStream)
        AVIStreamRelease(writer->videoStream);
    if (writer->file)
        AVIFileRelease(writer->file);
    AVIFileExit();
    // The move has to wait until the file has been released, as an open file may refuse to be
    // renamed. If the move fails, the code becomes AVIERR_FILEWRITE and the working file is
    // removed below.
    if (hr == AVIERR_OK && !MoveFileExA(writer->partialPath, writer->path, MOVEFILE_REPLACE_EXISTING))
        hr = AVIERR_FILEWRITE;
    if (hr != AVIERR_OK)
        DeleteFileA(writer->partialPath);
    delete writer;
    return hr;
}

// Copies the text for a code, cut to fit and terminated, and returns its full length without the
// terminator. A call with no buffer therefore tells how much room is needed, plus one.
unsigned GetAviResultText(HRESULT code, char* buffer, unsigned length)
{
    static const struct {
        HRESULT code;
        const char* text;
    } kTexts[] = {
        {0, "Success"},
        {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG: file type not recognised"},
        {AVIERR_UNSUPPORTED, "AVIERR_UNSUPPORTED: compression is not supported for this type of data"},
        {AVIERR_BADFORMAT, "AVIERR_BADFORMAT: corrupt file or unrecognized format"},
        {AVIERR_MEMORY, "AVIERR_MEMORY: insufficient memory"},
        {AVIERR_INTERNAL, "AVIERR_INTERNAL: internal error"},
        {AVIERR_BADFLAGS, "AVIERR_BADFLAGS"},
        {AVIERR_BADPARAM, "AVIERR_BADPARAM"},
        {AVIERR_BADSIZE, "AVIERR_BADSIZE"},
        {AVIERR_BADHANDLE, "AVIERR_BADHANDLE"},
        {AVIERR_FILEREAD, "AVIERR_FILEREAD: disk error while reading file"},
        {AVIERR_FILEWRITE, "AVIERR_FILEWRITE: disk error while writing file"},
        {AVIERR_FILEOPEN, "AVIERR_FILEOPEN: disk error while opening file"},
        {AVIERR_COMPRESSOR, "AVIERR_COMPRESSOR"},
        {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR: a suitable compressor could not be found"},
        {AVIERR_READONLY, "AVIERR_READONLY: file is read-only"},
        {AVIERR_NODATA, "AVIERR_NODATA"},
        {AVIERR_BUFFERTOOSMALL, "AVIERR_BUFFERTOOSMALL"},
        {AVIERR_CANTCOMPRESS, "AVIERR_CANTCOMPRESS"},
        {AVIERR_USERABORT, "AVIERR_USERABORT"},
        {AVIERR_ERROR, "AVIERR_ERROR"},
    };
    // Stays in place when no entry matches, so the result is never null.
    const char* text = "unknown avi result code";
    for (const auto& entry : kTexts)
        if (entry.code == code)
            text = entry.text;
    const unsigned full = static_cast<unsigned>(std::strlen(text));
    if (!buffer || length == 0)
        return full;
    // The length is at least 1 here, so the subtraction cannot wrap. "AVIERR_ERROR" into 8 bytes
    // copies "AVIERR_" and the terminator, and the function returns 12.
    const unsigned n = std::min(full, length - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return full;
}

// ------------------------------------------------------------------ reader

CAVI::CAVI()
{
    InstallEngineVideoCompressors();
    // Balanced by the AVIFileExit in the destructor, which runs whether or not Open was called or
    // succeeded.
    AVIFileInit();
}

CAVI::~CAVI()
{
    // Each handle is released before the one it depends on: frame decoder, stream, file, then the
    // library. The checks cover an Open that stopped halfway.
    if (m_pGetFrame)
        AVIStreamGetFrameClose(m_pGetFrame);
    if (m_pStream)
        AVIStreamRelease(m_pStream);
    if (m_pFile)
        AVIFileRelease(m_pFile);
    delete m_pFileInfo;
    delete m_pFrameFormat;
    delete[] m_pPixels;
    AVIFileExit();
}

// Expects a fresh object, since it stores new handles and buffers without releasing earlier ones.
// After a failure the parts already acquired stay in the members until the destructor runs.
BOOL CAVI::Open(LPCSTR path)
{
    HRESULT hr = AVIFileOpenA(&m_pFile, path, OF_READ, nullptr);
    if (hr != AVIERR_OK) {
        Error(hr);
        return FALSE;
    }
    m_pFileInfo = new AVIFILEINFOA{};
    if ((hr = AVIFileInfoA(m_pFile, m_pFileInfo, sizeof(AVIFILEINFOA))) != AVIERR_OK ||
        (hr = AVIFileGetStream(m_pFile, &m_pStream, streamtypeVIDEO, 0)) != AVIERR_OK) {
        Error(hr);
        return FALSE;
    }
    const LONG width = static_cast<LONG>(m_pFileInfo->dwWidth), height = static_cast<LONG>(m_pFileInfo->dwHeight);
    // The limit keeps the size calculations below within a LONG: 8192 x 8192 x 3 is 201326592. The
    // decoder is opened last in the condition, so only for an accepted size. This failure returns
    // FALSE without a trace line.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || !(m_pGetFrame = AVIStreamGetFrameOpen(m_pStream, nullptr)))
        return FALSE;
    m_pFrameFormat = new BITMAPINFOHEADER{};
    m_pFrameFormat->biSize = sizeof(BITMAPINFOHEADER);
    m_pFrameFormat->biWidth = width;
    m_pFrameFormat->biHeight = height;
    m_pFrameFormat->biPlanes = 1;
    m_pFrameFormat->biBitCount = 24;
    m_pFrameFormat->biSizeImage = static_cast<DWORD>(width * height * 3);
    // Rows are stored without padding, unlike rows in a DIB. ReadFrame drops the padding as it
    // copies.
    m_pPixels = new BYTE[size_t(width) * height * 3];
    return TRUE;
}

BOOL CAVI::ReadFrame(int index)
{
    // The pixel buffer is allocated last in Open, so this check also turns away an object whose
    // Open failed.
    if (!m_pGetFrame || !m_pPixels)
        return FALSE;
    // The returned memory belongs to the decoder, so the pixels are copied out and the pointer is
    // not kept or freed.
    const auto* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(m_pGetFrame, index));
    if (!dib)
        return FALSE;
    const LONG width = m_pFrameFormat->biWidth, height = m_pFrameFormat->biHeight;
    // Source rows are padded to four bytes and the target's are not: at a width of 5 the source
    // advances by 16 bytes and the target by 15.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    // The pixels are read from behind a 40-byte header, as 24-bit rows. Their order is kept, so
    // the buffer is bottom-up like the frame.
    for (LONG y = 0; y < height; ++y)
        std::memcpy(m_pPixels + size_t(y) * width * 3, dib + 40 + stride * y, size_t(width) * 3);
    return TRUE;
}

void CAVI::Error(HRESULT code)
{
    // Success is not an error, so nothing is written for it.
    if (code == 0)
        return;
    static const struct {
        HRESULT code;
        const char* name;
    } kNames[] = {
        {AVIERR_BADFORMAT, "AVIERR_BADFORMAT"},     {AVIERR_MEMORY, "AVIERR_MEMORY"},
        {AVIERR_FILEREAD, "AVIERR_FILEREAD"},       {AVIERR_FILEOPEN, "AVIERR_FILEOPEN"},
        {AVIERR_FILEWRITE, "AVIERR_FILEWRITE"},     {AVIERR_NODATA, "AVIERR_NODATA"},
        {AVIERR_UNSUPPORTED, "AVIERR_UNSUPPORTED"}, {AVIERR_INTERNAL, "AVIERR_INTERNAL"},
        {AVIERR_BADFLAGS, "AVIERR_BADFLAGS"},       {AVIERR_BADPARAM, "AVIERR_BADPARAM"},
        {AVIERR_BADSIZE, "AVIERR_BADSIZE"},         {AVIERR_BADHANDLE, "AVIERR_BADHANDLE"},
        {AVIERR_COMPRESSOR, "AVIERR_COMPRESSOR"},   {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR"},
        {AVIERR_READONLY, "AVIERR_READONLY"},       {AVIERR_BUFFERTOOSMALL, "AVIERR_BUFFERTOOSMALL"},
        {AVIERR_CANTCOMPRESS, "AVIERR_CANTCOMPRESS"}, {AVIERR_USERABORT, "AVIERR_USERABORT"},
        {AVIERR_ERROR, "AVIERR_ERROR"},
    };
    for (const auto& entry : kNames)
        if (entry.code == code) {
            Trace((std::string("CAVI::Error: ") + entry.name + "\n").c_str());
            return;
        }
    Trace("CAVI::Error: Unknown\n");
}

// ------------------------------------------------------------------- tools

BOOL OpenAviVideo(LPCSTR path, AviVideoCursor& cursor)
{
    InstallEngineVideoCompressors();
    // Resets the cursor without closing it, so a cursor that is still open must go through
    // CloseAviVideo first.
    cursor = AviVideoCursor{};
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, path, OF_READ, nullptr) != AVIERR_OK)
        return FALSE;
    const HRESULT hr = AVIFileGetStream(file, &cursor.stream, streamtypeVIDEO, 0);
    AVIFileRelease(file); // the stream keeps the file
    if (hr != AVIERR_OK)
        return FALSE;
    cursor.length = AVIStreamLength(cursor.stream);
    cursor.firstSample = AVIStreamStart(cursor.stream);
    // Reading starts at the stream's own first sample, which need not be 0.
    cursor.position = cursor.firstSample;
    // The stream is already held at this point, so the failure path closes the cursor to release
    // it.
    if (!(cursor.frames = AVIStreamGetFrameOpen(cursor.stream, nullptr))) {
        CloseAviVideo(cursor);
        return FALSE;
    }
    return TRUE;
}

void CloseAviVideo(AviVideoCursor& cursor)
{
    if (cursor.frames)
        AVIStreamGetFrameClose(cursor.frames);
    if (cursor.stream)
        AVIStreamRelease(cursor.stream);
    // Clearing the handles makes a second close harmless and makes SaveAviFrameAsBmp refuse the
    // cursor. The length and position keep their values.
    cursor.frames = nullptr;
    cursor.stream = nullptr;
}

// Writes the frame at the cursor's position and leaves the position alone; moving on is up to the
// caller, as DumpAviFramesAsBmp does.
BOOL SaveAviFrameAsBmp(AviVideoCursor& cursor, LPCSTR path)
{
    if (!cursor.frames || cursor.position >= cursor.length)
        return FALSE;
    const auto* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(cursor.frames, cursor.position));
    if (!dib)
        return FALSE;
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, 40);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels start after the 14-byte file header and the 40-byte bitmap header, with no colour
    // table between them.
    file.bfOffBits = 54;
    file.bfSize = 54 + header.biSizeImage;
    std::vector<uint8_t> bytes(sizeof(file));
    std::memcpy(bytes.data(), &file, sizeof(file));
    // The decoder returns a packed DIB, header and pixels in one piece, which is exactly what
    // follows the file header in a BMP.
    bytes.insert(bytes.end(), dib, dib + 40 + header.biSizeImage);
    DWORD written = 0;
    // The old file is removed first, so a shorter picture does not keep the tail of a longer one.
    DeleteFileA(path);
    return WriteFileAt(path, bytes.data(), 0, static_cast<DWORD>(bytes.size()), &written) >= 0 &&
           written == bytes.size();
}

BOOL DumpAviFramesAsBmp(LPCSTR aviPath, LPCSTR folder)
{
    AviVideoCursor cursor;
    if (!OpenAviVideo(aviPath, cursor))
        return FALSE;
    BOOL ok = TRUE;
    // The file numbers count from 0 whatever the first sample is, so the first picture is
    // Frame-00000.bmp. The folder is given without a trailing separator, because the name adds
    // one.
    for (int n = 0; cursor.position < cursor.length; ++n, ++cursor.position) {
        char name[300];
        std::snprintf(name, sizeof(name), "%s\\Frame-%05d.bmp", folder, n);
        // The save stands before the && so that it runs even after an earlier failure: the
        // remaining frames are still written, and the result is FALSE if one of them failed.
        ok = SaveAviFrameAsBmp(cursor, name) && ok;
    }
    CloseAviVideo(cursor);
    return ok;
}

// Builds a video from 1.bmp, 2.bmp and so on. The folder is put directly before the number, so it
// must end in a separator.
BOOL BuildAviFromBmpFiles(LPCSTR aviPath, LPCSTR folder, int frameRate)
{
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, aviPath, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK)
        return FALSE;
    PAVISTREAM stream = nullptr;
    BOOL ok = TRUE;
    // At most 157 pictures are taken. The first number that is missing or unreadable ends the
    // sequence without counting as a failure.
    for (int n = 1; n <= 157; ++n) {
        char name[300];
        std::snprintf(name, sizeof(name), "%s%d.bmp", folder, n);
        BYTE* block = nullptr;
        DWORD size = 0;
        if (!FileExists(name) || !ReadFileFromOffset(name, &block, 0, &size) || !block)
            break;
        std::vector<uint8_t> bytes(block, block + size);
        delete[] block;
        if (bytes.size() < 54)
            break;
        BITMAPINFOHEADER header;
        // The bitmap header follows the 14-byte file header.
        std::memcpy(&header, bytes.data() + 14, 40);
        // The stream is made from the first picture, which sets the frame rectangle. The rate is
        // given as whole frames per second over a scale of 1.
        if (!stream) {
            AVISTREAMINFOA info{};
            info.fccType = streamtypeVIDEO;
            info.dwScale = 1;
            info.dwRate = static_cast<DWORD>(frameRate);
            info.dwSuggestedBufferSize = static_cast<DWORD>(bytes.size() - 54);
            info.rcFrame = RECT{0, 0, header.biWidth, std::abs(header.biHeight)};
            if (AVIFileCreateStreamA(file, &stream, &info) != AVIERR_OK) {
                ok = FALSE;
                break;
            }
        }
        // File numbers start at 1 and samples at 0, so 1.bmp becomes sample 0. The pixels are
        // taken from byte 54 on, which fits bitmaps without a colour table.
        if (AVIStreamSetFormat(stream, n - 1, &header, 40) != AVIERR_OK ||
            AVIStreamWrite(stream, n - 1, 1, bytes.data() + 54, static_cast<LONG>(bytes.size() - 54), AVIIF_KEYFRAME,
                           nullptr, nullptr) != AVIERR_OK) {
            ok = FALSE;
            break;
        }
    }
    if (stream)
        AVIStreamRelease(stream);
    AVIFileRelease(file);
    // Without a single usable picture no stream was made, and the result is FALSE.
    return ok && stream != nullptr;
}

// Fills save options to match the stream's type; a stream that is neither video nor audio gives
// FALSE. For audio it may attach an allocated format that the options then own; MergeAviStreams
// releases it with AVISaveOptionsFree.
BOOL FillStreamCompressOptions(AVICOMPRESSOPTIONS* options, PAVISTREAM stream, const AviStreamSettings& settings)
{
    if (!options || !stream)
        return FALSE;
    std::memset(options, 0, sizeof(*options));
    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream, &info, sizeof(info));
    if (info.fccType == streamtypeVIDEO) {
        options->fccType = info.fccType;
        options->dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE;
        // The same interval setting serves as the key frame distance here and as the basis of the
        // interleaving below.
        options->dwKeyFrameEvery = static_cast<DWORD>(settings.interval);
        options->dwQuality = static_cast<DWORD>(-1);
    } else if (info.fccType == streamtypeAUDIO) {
        options->fccType = streamtypeAUDIO;
        options->dwFlags = AVICOMPRESSF_VALID;
        LONG size = 0;
        // A read without a buffer only reports the size; the second read fetches the format
        // itself.
        AVIStreamReadFormat(stream, 0, nullptr, &size);
        if (size > 0) {
            options->lpFormat = std::calloc(1, static_cast<size_t>(size));
            options->cbFormat = static_cast<DWORD>(size);
            AVIStreamReadFormat(stream, 0, options->lpFormat, &size);
        }
    } else {
        return FALSE;
    }
    if (settings.interleave) {
        options->dwFlags |= AVICOMPRESSF_INTERLEAVE;
        // A fixed interval is used as it stands. Otherwise it is taken as milliseconds and turned
        // into frames: 500 at a rate of 25 gives 500 * 25 / 1000 = 12. A negative result becomes
        // 1.
        long every = settings.fixedInterval ? settings.interval : long(settings.interval) * settings.rate / 1000;
        options->dwInterleaveEvery = static_cast<DWORD>(every < 0 ? 1 : every);
    }
    return TRUE;
}

// Saves the first video stream of one file and the first audio stream of another together into a
// new file.
BOOL MergeAviStreams(LPCSTR videoPath, LPCSTR audioPath, LPCSTR outputPath)
{
    PAVIFILE videoFile = nullptr, audioFile = nullptr;
    PAVISTREAM video = nullptr, audio = nullptr, streams[2] = {};
    BOOL ok = FALSE;
    // The chain stops at the first step that fails. Whatever was opened by then is non-null and is
    // released at the end.
    if (AVIFileOpenA(&videoFile, videoPath, OF_READ, nullptr) == AVIERR_OK &&
        AVIFileOpenA(&audioFile, audioPath, OF_READ, nullptr) == AVIERR_OK &&
        AVIFileGetStream(videoFile, &video, streamtypeVIDEO, 0) == AVIERR_OK &&
        AVIFileGetStream(audioFile, &audio, streamtypeAUDIO, 0) == AVIERR_OK &&
        CreateEditableStream(&streams[0], video) == AVIERR_OK && CreateEditableStream(&streams[1], audio) == AVIERR_OK) {
        AVICOMPRESSOPTIONS options[2];
        AVICOMPRESSOPTIONS* list[2] = {&options[0], &options[1]};
        AviStreamSettings settings;
        // Sound and picture are interleaved every 20 frames; the interval is fixed, so the rate
        // setting is not used.
        settings.interleave = TRUE;
        settings.interval = 20;
        settings.fixedInterval = TRUE;
        if (FillStreamCompressOptions(&options[0], streams[0], settings) &&
            FillStreamCompressOptions(&options[1], streams[1], settings))
            ok = AVISaveVA(outputPath, nullptr, nullptr, 2, streams, list) == AVIERR_OK;
        AVISaveOptionsFree(2, list);
    }
    // The editable streams are released before the streams they were made from, and the files
    // follow after them.
    for (PAVISTREAM s : {streams[0], streams[1], video, audio})
        if (s)
            AVIStreamRelease(s);
    if (videoFile)
        AVIFileRelease(videoFile);
    if (audioFile)
        AVIFileRelease(audioFile);
    return ok;
}

// Whole seconds up to the start of the last frame, rounded down. Zero also stands for a file that
// cannot be opened or has no video.
int GetAviDurationSeconds(LPCSTR path)
{
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, path, OF_READ, nullptr) != AVIERR_OK)
        return 0;
    PAVISTREAM stream = nullptr;
    int seconds = 0;
    if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
        // At 25 frames per second, 251 frames put the last one at 250 x 40 = 10000 ms, giving 10;
        // with 250 frames it starts at 9960 ms, giving 9.
        const LONG last = AVIStreamLength(stream) - 1;
        const LONG ms = last >= 0 ? AVIStreamSampleToTime(stream, last) : 0;
        seconds = ms > 0 ? ms / 1000 : 0;
        AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
    return seconds;
}

// Copies the stored samples of the source's video and audio behind those in the target, without
// decoding them. nextVideo and nextAudio are the write positions; they advance with the copy, so
// the caller can pass them on to a further call. A negative maximum means no limit.
BOOL CopyAviStreams(PAVIFILE target, LONG& nextVideo, LONG& nextAudio, LONG maxVideo, LONG maxAudio, PAVIFILE source)
{
    PAVISTREAM sourceVideo = nullptr, sourceAudio = nullptr, targetVideo = nullptr, targetAudio = nullptr;
    BOOL ok = FALSE;
    // Takes the target's existing stream of this type or, when there is none, creates one with the
    // source stream's header and format.
    auto streamFor = [&](PAVISTREAM from, DWORD type, PAVISTREAM& to) {
        if (AVIFileGetStream(target, &to, type, 0) == AVIERR_OK)
            return true;
        AVISTREAMINFOA info{};
        AVIStreamInfoA(from, &info, sizeof(info));
        LONG size = 0;
        AVIStreamReadFormat(from, 0, nullptr, &size);
        std::vector<uint8_t> format(static_cast<size_t>(std::max<LONG>(size, 0)));
        AVIStreamReadFormat(from, 0, format.data(), &size);
        return AVIFileCreateStreamA(target, &to, &info) == AVIERR_OK &&
               AVIStreamSetFormat(to, 0, format.data(), size) == AVIERR_OK;
    };
    if (AVIFileGetStream(source, &sourceVideo, streamtypeVIDEO, 0) == AVIERR_OK) {
        LONG formatSize = 0;
        AVIStreamReadFormat(sourceVideo, 0, nullptr, &formatSize);
        // Only formats no larger than the 40-byte bitmap header are copied, so video with a colour
        // table or other extra format data is left out.
        if (formatSize <= 40 && streamFor(sourceVideo, streamtypeVIDEO, targetVideo)) {
            const LONG length = AVIStreamLength(sourceVideo);
            const LONG count = maxVideo < 0 ? length : std::min(maxVideo, length);
            std::vector<uint8_t> frame;
            for (LONG i = 0; i < count; ++i) {
                LONG size = 0;
                // Frames may differ in size, so each is first read without a buffer to learn how
                // large it is.
                if (AVIStreamRead(sourceVideo, i, 1, nullptr, 0, &size, nullptr) != AVIERR_OK)
                    break;
                frame.resize(static_cast<size_t>(size));
                AVIStreamRead(sourceVideo, i, 1, frame.data(), size, nullptr, nullptr);
                AVIStreamWrite(targetVideo, nextVideo++, 1, frame.data(), size, AVIIF_KEYFRAME, nullptr, nullptr);
            }
            // The audio is handled only after the video was accepted. A source without sound still
            // has its frames copied, but the result is then FALSE.
            if (AVIFileGetStream(source, &sourceAudio, streamtypeAUDIO, 0) == AVIERR_OK &&
                streamFor(sourceAudio, streamtypeAUDIO, targetAudio)) {
                const LONG length = AVIStreamLength(sourceAudio);
                const LONG count = maxAudio < 0 ? length : std::min(maxAudio, length);
                std::vector<uint8_t> chunk;
                // Sound is copied in pieces of up to 100 samples: 250 samples go as 100, 100 and
                // 50.
                for (LONG at = 0; at < count; at += 100) {
                    const LONG n = std::min<LONG>(100, count - at);
                    LONG size = 0, got = 0;
                    AVIStreamRead(sourceAudio, at, n, nullptr, 0, &size, nullptr);
                    chunk.resize(static_cast<size_t>(size));
                    if (AVIStreamRead(sourceAudio, at, n, chunk.data(), size, &size, &got) != AVIERR_OK)
                        break;
                    AVIStreamWrite(targetAudio, nextAudio, got, chunk.data(), size, 0, nullptr, nullptr);
                    // Moves on by the samples actually read, which keeps the target free of gaps
                    // after a short read.
                    nextAudio += got;
                }
                ok = TRUE;
            }
        }
    }
    for (PAVISTREAM s : {sourceVideo, sourceAudio, targetVideo, targetAudio})
        if (s)
            AVIStreamRelease(s);
    return ok;
}

// Appends one file to another, creating the target when it does not exist. The source is opened
// only after the target.
BOOL AppendAviFile(LPCSTR target, LPCSTR source)
{
    PAVIFILE to = nullptr, from = nullptr;
    const bool exists = FileExists(target);
    // An existing target is opened without OF_CREATE, which would discard its content.
    if (AVIFileOpenA(&to, target, exists ? OF_WRITE : (OF_WRITE | OF_CREATE), nullptr) != AVIERR_OK)
        return FALSE;
    LONG nextVideo = 0, nextAudio = 0;
    PAVISTREAM stream = nullptr;
    if (AVIFileGetStream(to, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
        // The current length is the first free position, so 100 existing frames put the next one
        // at sample 100. A target without such a stream starts at 0.
        nextVideo = AVIStreamLength(stream);
        AVIStreamRelease(stream);
    }
    if (AVIFileGetStream(to, &stream, streamtypeAUDIO, 0) == AVIERR_OK) {
        nextAudio = AVIStreamLength(stream);
        AVIStreamRelease(stream);
    }
    BOOL ok = FALSE;
    if (AVIFileOpenA(&from, source, OF_READ, nullptr) == AVIERR_OK) {
        ok = CopyAviStreams(to, nextVideo, nextAudio, -1, -1, from);
        AVIFileRelease(from);
    }
    AVIFileRelease(to);
    return ok;
}

// Appends the sources in order. A failure does not stop the ones after it; the result is that of
// the last source, and FALSE for an empty list.
BOOL AppendAviFiles(LPCSTR target, const std::vector<CString>& sources)
{
    BOOL result = FALSE;
    for (const CString& source : sources)
        result = AppendAviFile(target, source);
    return result;
}

// Looks up a video compressor by its short name and returns its handler code, or 0 when none of
// the first 30 matches. The comparison is case-sensitive and covers the whole name.
DWORD FindVideoCompressor(LPCSTR shortName)
{
    InstallEngineVideoCompressors();
    if (!shortName)
        return 0;
    for (DWORD i = 0; i < 30; ++i) {
        ICINFO info{};
        if (!ICInfo(ICTYPE_VIDEO, i, &info))
            continue;
        // ICInfo does not fill in the names, so the compressor is opened for a query and asked for
        // its details.
        HIC hic = ICOpen(info.fccType, info.fccHandler, ICMODE_QUERY);
        if (!hic)
            continue;
        ICINFO details{};
        ICGetInfo(hic, &details, sizeof(details));
        // Closed before the names are compared, so the return on a match holds no open handle.
        ICClose(hic);
        std::string name;
        // The wide name is narrowed by hand. Characters outside ASCII become '?', so a name
        // containing them matches only if the caller's text has '?' in the same places.
        for (const wchar_t* c = details.szName; *c; ++c)
            name += *c < 128 ? char(*c) : '?';
        if (name == shortName)
            return info.fccHandler;
    }
    return 0;
}
