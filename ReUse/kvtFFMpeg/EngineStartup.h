// One-time start of the media engine, and the small name table kept beside it.
#pragma once

// Loads the FFmpeg libraries from the folder (the program folder; see
// DLLManager.h for the search order) and registers the devices and the
// network layer. Runs once per process; later calls return 0 at once, so
// the first caller's folder wins. Always returns 0: whether the libraries
// are usable is reported by GetFFApi (FFApi.h), and every engine run checks
// it before it starts.
int InitFFmpegOnce(const char* folder);

// Name table: the entries are the texts between "{" and "}" of the lines of
// a text file (comment lines with "/*" or "*/" skipped, at most 500 entries);
// entry i is paired with the value i (0 to 170).
void LoadNameTable(const char* path);
// The value paired with the first entry equal to the name, ignoring case;
// 0 when none matches or the name is null.
int LookupNameTable(const char* name);
int FreeNameTable();
// The value paired with a position (0 to 170); -1 outside that range.
int GetNameTableValue(int position);

// A class without data or behaviour of its own (nothing constructs it).
class CMediaHelper {
public:
    virtual ~CMediaHelper() = default;
};

// A stand-in for a media component that this build does not have: every
// operation does nothing, the getters give 0 and GetVersion its version text.
class CMediaStub {
public:
    virtual ~CMediaStub() = default;
    void Initialize() {}
    void Release() {}
    int GetParameter1() const { return 0; }
    void SetParameter1(int) {}
    int GetParameter2() const { return 0; }
    void SetParameter2(int) {}
    int GetParameter3() const { return 0; }
    void SetParameter3(int) {}
    int GetParameter4() const { return 0; }
    void SetParameter4(int) {}
    const char* GetVersion() const { return "1.2.0.1"; }
};

