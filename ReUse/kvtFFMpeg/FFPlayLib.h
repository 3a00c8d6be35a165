// The binding of a media player that plays a file into a window of the
// host: start-up with argument vectors, forwarding of the player's
// operations by name with the player instance's handle last, and helpers
// that save or draw the player's current picture.
//
// No library is loaded by name and no environment variable is set: the
// binding talks to one small player interface (IMediaPlayerBackend), which
// the in-process player installs with SetMediaPlayerBackend. Until one is
// installed, the default answers as a player library that is not loaded:
// a start gives 0 and no handle, forwarded operations give -1 (flags
// FALSE), and there is no current picture.
#pragma once

#include "Platform/Gdi/WinGdi.h"
#include "Platform/Kernel/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;

class IMediaPlayerBackend {
public:
    virtual ~IMediaPlayerBackend() = default;
    // Whether a player is there at all.
    virtual bool IsLoaded() = 0;
    // A free player instance, -1 when there is none.
    virtual int FindIdleHandle() = 0;
    // Starts playing the argument vector into the window (settings as the
    // binding holds them). The player's result.
    virtual int StartPlay(const std::vector<std::string>& arguments, HWND window, int setting4, int handle,
                          int setting6, int setting7, int lastSetting) = 0;
    // An operation by its name with its arguments (32-bit words, a byte or
    // a 16-bit value each taking one entry) and the handle; false when the
    // player has no such operation.
    virtual bool Call(const char* name, const std::vector<int64_t>& arguments, int handle, int* result) = 0;
    // The player's current decoded picture, or null (owned by the player).
    virtual AVFrame* CurrentFrame(int handle) = 0;
};

// The player behind every binding (null: the default "not loaded" one).
void SetMediaPlayerBackend(IMediaPlayerBackend* backend);
IMediaPlayerBackend& MediaPlayerBackend();

class CFFPlayLib {
public:
    CFFPlayLib() = default;
    virtual ~CFFPlayLib() = default;

    // Starts the media engine once; 1.
    int Load(const char* folder);
    // Frees the engine's name table; 0.
    int Unload();
    // Starts the player on the vector; 0.
    int StartPlayArgs(const std::vector<std::string>& arguments, HWND window);
    // {"cc", file}; the player's result, 0 when no player is there.
    int StartPlayFile(const char* file, HWND window);
    const char* GetVersion() const { return "6.4.0.1"; }
    int Handle() const { return m_nHandle; }

    // The argument vectors of the two start helpers.
    static std::vector<std::string> RectArguments(const char* file, const std::vector<std::string>& extra,
                                                  const RECT& rect);
    static std::vector<std::string> OptionArguments(const char* file, const char* options, const RECT& rect);

    // Forwarded operations (the player's answer; -1 or FALSE without it).
    int Forward(const char* name, const std::vector<int64_t>& arguments = {});
    BOOL ForwardFlag(const char* name, const std::vector<int64_t>& arguments = {});
    int Pause() { return Forward("Pause"); }
    int Resume() { return Forward("Resume"); }
    int TogglePause() { return Forward("TogglePause"); }
    int StepToNextFrame() { return Forward("StepToNextFrame"); }
    int GetFrameWidth() { return Forward("GetFrameWidth"); }
    int GetFrameHeight() { return Forward("GetFrameHeight"); }
    int GetPlayState() { return Forward("GetPlayState"); }
    BOOL GetPaused() { return ForwardFlag("GetPaused"); }
    BOOL GetMute() { return ForwardFlag("GetMute"); }
    int SetMute(bool mute) { return Forward("SetMute", {mute ? 1 : 0}); }
    int SetAudioVolume(int16_t volume) { return Forward("SetAudioVolume", {volume}); }
    int SetScreenWidth(int32_t width) { return Forward("SetScreenWidth", {width}); }
    int GetPlayTime(int32_t low, int32_t high) { return Forward("GetPlayTime", {low, high}); }
    int Seek(int32_t a, int32_t b, int32_t c, bool flag) { return Forward("Seek", {a, b, c, flag ? 1 : 0}); }
    void Stop(bool flag);
    int LocateAt(int32_t low, int32_t high);
    int Quit();

    // The current picture saved as a ".bmp" or JPEG file: 1 when a picture
    // was there, else 0.
    int SaveCurrentFrameBmp(const char* path);
    int SaveCurrentFrameJpg(const char* path);
    // Draws a bitmap into the rectangle (fit: resized first when its size
    // differs); 0 without a bitmap, else 1.
    int DrawBitmapToDC(HBITMAP bitmap, HDC dc, int x, int y, int width, int height, int fit);
    int SaveBitmapHandleBmp(HBITMAP bitmap, const char* path);
    int SaveBitmapHandleJpg(HBITMAP bitmap, const char* path);

private:
    int m_nLastSetting = 0;
    int m_nSetting6 = 0;
    int m_nSetting7 = 0;
    int m_nSetting4 = 0;
    int m_nHandle = -1;
};

// Start helpers: build the vector ("cc.exe", extra arguments or the option
// text's words, "-x" width, "-y" height, file) and start the binding.
int StartPlayWithRect(const char* file, HWND window, const std::vector<std::string>& extra, int left, int top,
                      int right, int bottom, CFFPlayLib& binding);
int StartPlayWithOptions(const char* file, HWND window, const char* options, const RECT& rect, CFFPlayLib& binding);
