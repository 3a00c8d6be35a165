// Run-time loading of the FFmpeg libraries and the resolution of their
// functions by exported name.
//
// The engine is not linked against FFmpeg. The loader opens the libraries
// once per process; every call of the media engine reaches its function
// through the resolver, which asks the loaded modules in load order (the
// first module that exports a name wins).
//
// Search order for each library of the table:
//   1. the program folder given to the loader ("<folder>/<file>"); a private
//      copy kept there finds its own dependencies through its run path
//      ($ORIGIN), as such copies are built;
//   2. the system's library path (dlopen of the bare file name: LD_LIBRARY_PATH,
//      the linker cache, then the default folders).
// The files are the sonames of the FFmpeg 5.1 libraries the engine is
// written against (libavformat 59, libavcodec 59, libavutil 57, ...).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct FFmpegLibrary {
    const char* fileName;
    bool required;
};

// The FFmpeg libraries in load order: eight required ones, then SDL (optional).
extern const FFmpegLibrary kFFmpegLibraries[];
extern const size_t kFFmpegLibraryCount;

// The class of the loader's module: no data and no behaviour (the loading
// rests on the process-wide list below, not on an object of this class).
class CDLLManager {
public:
    virtual ~CDLLManager() = default;
};

// One ordered list of loaded modules and the lookup over it.
class CLibraryLoader {
public:
    CLibraryLoader() = default;
    ~CLibraryLoader() = default; // modules stay loaded until Unload
    CLibraryLoader(const CLibraryLoader&) = delete;
    CLibraryLoader& operator=(const CLibraryLoader&) = delete;

    // Loads the libraries of the table in order and appends each handle.
    // Stops at the first required library that cannot be loaded (the ones
    // before it stay loaded) and returns 0; optional ones that fail are
    // skipped. Returns 1 when every required library is loaded.
    // searchSystemPath = false looks in the folder only.
    int Load(const char* folder, const FFmpegLibrary* table, size_t count,
             bool searchSystemPath = true);

    // The address of the exported function from the first module in load
    // order that exports it, or null.
    void* Resolve(const char* name) const;

    // Frees every loaded module and empties the list.
    void Unload();

    size_t ModuleCount() const;
    // The path each module was loaded from (folder path or bare file name).
    std::vector<std::string> ModulePaths() const;
    // Why the last Load stopped ("" after a successful one).
    std::string LastError() const;

private:
    struct Module {
        void* handle;
        std::string path;
    };
    mutable std::mutex m_lock;
    std::vector<Module> m_modules;
    std::string m_lastError;
};

typedef void* (*FFmpegResolver)(const char* name);

// The process-wide loader of the media engine. Returns 1 when the eight
// required libraries are loaded (the resolver is then installed), else 0.
int LoadFFmpegLibraries(const char* folder);
// The same over another table (a private build's names, or tests).
int LoadFFmpegLibrariesFromTable(const char* folder, const FFmpegLibrary* table, size_t count,
                                 bool searchSystemPath);
// Address of an exported function of the process-wide loader's modules.
void* FFmpegResolve(const char* name);
// Frees the process-wide loader's modules (nothing calls it in the program).
void UnloadFFmpegLibraries();
// The installed resolver: null until a load succeeded.
FFmpegResolver GetFFmpegResolver();
// The process-wide loader itself (module list, last error).
const CLibraryLoader& FFmpegLoader();
