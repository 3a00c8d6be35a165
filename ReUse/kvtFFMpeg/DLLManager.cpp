/*
 * Opens a table of shared libraries with dlopen and looks functions up by name across all that
 * were opened. The free functions work on one global loader: a successful load publishes
 * FFmpegResolve as the resolver, which then searches the loader's module list. The loader's
 * methods take the same mutex, so a lookup waits for a running load or unload to end.
 */
#include "DLLManager.h"

#include "Platform/Kernel/HostPath.h"

#include <atomic>
#include <dlfcn.h>

// The order counts: libraries are opened in it and later searched in it, so the first one that
// yields a name wins. An entry marked false may be absent without failing the load.
const FFmpegLibrary kFFmpegLibraries[] = {
    {"libavformat.so.59", true},
    {"libavcodec.so.59", true},
    {"libavutil.so.57", true},
    {"libavfilter.so.8", true},
    {"libavdevice.so.59", true},
    {"libswscale.so.6", true},
    {"libswresample.so.4", true},
    {"libpostproc.so.56", true},
    {"libSDL2-2.0.so.0", false},
};
const size_t kFFmpegLibraryCount = sizeof(kFFmpegLibraries) / sizeof(kFFmpegLibraries[0]);

namespace {

// Opens one library: the program folder first, then the system path.
void* OpenLibrary(const char* folder, const char* fileName, bool searchSystemPath,
                  std::string& loadedFrom, std::string& error)
{
    if (folder && *folder) {
        HostPath host = ResolveHostPath(folder);
        if (host.valid) {
            std::string path = host.path + "/" + fileName;
            // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL
            // keeps the symbols out of the global scope, so they are reached through the handle.
            if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
                loadedFrom = path;
                return handle;
            }
            // dlerror clears its message when read and may give null, hence one call and a
            // fallback text.
            const char* why = dlerror();
            error = why ? why : path;
        }
    }
    if (searchSystemPath) {
        if (void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {
            loadedFrom = fileName;
            return handle;
        }
        const char* why = dlerror();
        error = why ? why : fileName;
    }
    if (error.empty())
        error = std::string(fileName) + ": not found";
    return nullptr;
}

CLibraryLoader g_loader;
// Atomic because it is read and written outside the loader's mutex; null until a load has
// succeeded.
std::atomic<FFmpegResolver> g_resolver{nullptr};

} // namespace

// Stops with 0 at the first required library that does not open. Those opened before it stay in
// the module list until Unload.
int CLibraryLoader::Load(const char* folder, const FFmpegLibrary* table, size_t count,
                         bool searchSystemPath)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastError.clear();
    for (size_t i = 0; i < count; ++i) {
        std::string from, error;
        void* handle = OpenLibrary(folder, table[i].fileName, searchSystemPath, from, error);
        if (!handle) {
            if (table[i].required) {
                m_lastError = error;
                return 0;
            }
            continue;
        }
        m_modules.push_back({handle, from});
    }
    return 1;
}

void* CLibraryLoader::Resolve(const char* name) const
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Module& module : m_modules) {
        if (void* address = dlsym(module.handle, name))
            return address;
    }
    return nullptr;
}

// Addresses obtained from Resolve must not be used after this, since their library may be gone
// from memory.
void CLibraryLoader::Unload()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Module& module : m_modules)
        dlclose(module.handle);
    m_modules.clear();
}

size_t CLibraryLoader::ModuleCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_modules.size();
}

// Returns copies, which stay valid after an unload. A library found through the system search is
// listed by its bare file name.
std::vector<std::string> CLibraryLoader::ModulePaths() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> paths;
    for (const Module& module : m_modules)
        paths.push_back(module.path);
    return paths;
}

std::string CLibraryLoader::LastError() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastError;
}

int LoadFFmpegLibraries(const char* folder)
{
    return LoadFFmpegLibrariesFromTable(folder, kFFmpegLibraries, kFFmpegLibraryCount, true);
}

int LoadFFmpegLibrariesFromTable(const char* folder, const FFmpegLibrary* table, size_t count,
                                 bool searchSystemPath)
{
    if (!g_loader.Load(folder, table, count, searchSystemPath))
        return 0;
    g_resolver.store(&FFmpegResolve);
    return 1;
}

void* FFmpegResolve(const char* name)
{
    return g_loader.Resolve(name);
}

void UnloadFFmpegLibraries()
{
    // The published resolver stays set, but gives null for every name while the module list is
    // empty.
    g_loader.Unload();
}

FFmpegResolver GetFFmpegResolver()
{
    return g_resolver.load();
}

const CLibraryLoader& FFmpegLoader()
{
    return g_loader;
}
