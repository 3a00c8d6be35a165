// The parts of a recording other than the frame records: the audio streams
// and their insertion, the stream tables, the player-window blocks with
// their embedded picture files and the INI sections they come from, the
// cursor and marker image tables, and the frame-offset table.
//
// Helpers are free functions over a file path: each opens, reads or writes,
// and closes the file itself. Every length and count read from a recording
// is checked against the file before it is used; a damaged recording makes
// a helper fail (0 or false), never read or write outside its buffers.
// Pictures travel as the bytes of their files (PNG in the image tables, any
// image file in the player-window blocks).
#pragma once

#include "ReUse/QorMan/Common/QorFileIO.h"

#include <cstdint>
#include <functional>
#include <vector>

using QorPictureBytes = std::vector<uint8_t>;
using QorPictureList = std::vector<QorPictureBytes>;

// ------------------------------------------------------- player-window blocks

// Section "QREPlaySettings" into a settings block; the background picture
// file's path (when named) into picturePath.
void ReadQorPlayerSettingsFromIni(const char* iniPath, QorPlayerSettings& settings, CString* picturePath);
// Section "UserInfoEdit" into a user-info block, positions still in pixels
// of the output rectangle; the overlay picture file's path into picturePath.
void ReadQorUserInfoFromIni(const char* iniPath, QorUserInfo& info, CString* picturePath);
// Converts pixel positions to thousandths of the rectangle; an empty
// rectangle leaves them at 0.
void ScaleQorUserInfo(QorUserInfo& info, const CRect& outputRect);

// Appends QorPlayerSettings with its picture file and QorUserInfo with its
// picture file, read from the INI files, to the recording; 1, or 0 when the
// recording cannot be written or would pass the size limit.
int WriteQorPlayerBlocks(const CRect& outputRect, const char* recordingPath, const char* settingsIni,
                         const char* userInfoIni);

// Read the block at position (advanced over what was read) and its
// embedded picture; a user-info picture above 50 MB is not read.
BOOL ReadQorPlayerSettingsBlock(const char* recordingPath, int64_t& position, QorPlayerSettings& settings,
                                QorPictureBytes& picture);
BOOL ReadQorUserInfoBlock(const char* recordingPath, int64_t& position, QorUserInfo& info, QorPictureBytes& picture);
BOOL ReadQorTailBlock(const char* recordingPath, int64_t& position, QorTimeCaption& caption);
// Position of QorPlayerSettings, or -1 when the header cannot be read.
int64_t LocateQorPlayerSettings(const char* recordingPath, const CString& key);
BOOL ReadQorPlaySettings(const char* recordingPath, QorPlayerSettings& settings, QorUserInfo& info,
                         QorPictureBytes& settingsPicture, QorPictureBytes& userPicture);

// --------------------------------------------------------------- audio streams

// Inserts an MP3 file as audio stream index: index 0 replaces the first
// stream (whose header lies in the fixed header), a higher index replaces
// that further stream or, past the last one, appends a new one. The header
// passed in is written with the stream index and data length filled in.
// 0 on success, -1 when nothing was changed (missing or empty files, a
// damaged recording, or a result past the size limit).
int InsertQorAudioStream(const char* recordingPath, const char* mp3Path, int index, QorAudioHeader& header);

// The directory and every stream header of a plain recording.
BOOL ReadQorStreamTables(const char* recordingPath, QorFileDirectory& directory,
                         std::vector<QorAudioHeader>& audioHeaders, std::vector<QorVideoHeader>& videoHeaders);
BOOL LoadQorStreamTables(const char* recordingPath, std::vector<QorAudioHeader>& audioHeaders,
                         std::vector<QorVideoHeader>& videoHeaders);

// Position of audio stream index's data and its header; false when the
// stream is not there.
bool LocateQorAudioStream(const char* recordingPath, int index, int64_t& dataPosition, QorAudioHeader& header);

// The MP3 bytes of a time range of audio stream index, through the stream's
// bytes per second (data length / duration). durationMs receives the
// duration of the bytes read. 1, or 0 when there is no such stream, no
// duration, or an empty range.
int ExtractQorAudioRange(const char* recordingPath, int index, int64_t startMs, int64_t lengthMs,
                         QorPictureBytes& mp3, int64_t* durationMs, QorAudioHeader* header);

// Decodes MP3 bytes to PCM of the requested rate and channel count; 0 on
// success, -1 on failure. The media engine provides it.
using QorMp3Decoder = std::function<int(const uint8_t* mp3, size_t length, const CString& tempFolder,
                                        int sampleRate, int channels, std::vector<uint8_t>& pcm)>;

// Finds and decodes the sound of a recording for the play clock.
class CQorFileData {
public:
    // 1, or 0 when the file does not exist or its header cannot be read.
    int LoadStreams(const char* recordingPath);
    // Stream index counts the video streams first. 0, or -1 when no data
    // were found or the decoder failed.
    int DecodeAudioStream(int streamIndex, int64_t startMs, int64_t lengthMs, std::vector<uint8_t>& pcm,
                          QorAudioHeader& format);
    // Forgets the streams found; 1.
    int Close();
    // Nothing to prepare or flush: the streams are found and decoded on
    // request. 0 and 1 (nothing calls them in the program).
    int Prepare();
    int Flush();

    CString m_path;
    CString m_tempFolder;
    QorMp3Decoder m_decoder;
    QorFileDirectory m_directory;
    std::vector<QorVideoHeader> m_videoHeaders;
    std::vector<QorAudioHeader> m_audioHeaders;
    std::vector<int64_t> m_audioPositions;
};

// ------------------------------------------------------ cursor and marker data

// Image table: int32 count, then per picture an int32 length and its bytes.
bool WriteQorImageTable(QorFile& file, const QorPictureList& pictures);
int WriteQorImageTable(const char* recordingPath, const QorPictureList& pictures);
// Reads an image table at position (advanced); 1, or 0 when the count
// cannot be read. Reading stops at the first picture that is not whole.
int ReadQorImageTable(const char* recordingPath, int64_t& position, QorPictureList& pictures);

// The cursor style records with the pictures of those that have their own.
struct QorCursorStyleEntry {
    QorCursorStyle style;
    QorPictureBytes picture;
};

// Reads the cursor tables and the marker image table behind the
// frame-offset table, as the video header's flags announce them; 1, or 0
// when the header cannot be read.
int ExtractQorCursors(const char* recordingPath, QorPictureList& cursorPictures, QorPictureList& markerPictures,
                      std::vector<QorCursorStyleEntry>& styles);

// ------------------------------------------------------------------ frames

int ReadQorFrameOffsetTable(const char* recordingPath, std::vector<int32_t>& table);
// The compressed data at the position of a frame's length field, with the
// cursor record and marker byte that the flags ask for. 1, or 0.
int ReadQorCompressedFrameAt(const char* recordingPath, int64_t lengthPosition, BOOL cursorData, BOOL markerData,
                             QorPictureBytes& data, QorFrameCursor* cursor, uint8_t* marker);
// flag set: the frame count; otherwise the duration in ms.
int64_t GetQorFrameCountOrDuration(BOOL frameCount, const char* recordingPath);
// flag set: frame index to ms; otherwise ms to frame index.
int64_t ConvertQorFrameTime(const char* recordingPath, BOOL toTime, int64_t value);
