// libcurl's functions looked up once in the library loaded on first use.
#include "Platform/WinInet/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace {

// Looks each function up by name; false when one is missing.
bool FindCurlFunctions(void* library, CurlLibrary* curl)
{
    bool found = true;
    const auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        found = found && function;
    };
    find(curl->easy_init, "curl_easy_init");
    find(curl->easy_setopt, "curl_easy_setopt");
    find(curl->easy_getinfo, "curl_easy_getinfo");
    find(curl->easy_pause, "curl_easy_pause");
    find(curl->easy_cleanup, "curl_easy_cleanup");
    find(curl->multi_init, "curl_multi_init");
    find(curl->multi_add_handle, "curl_multi_add_handle");
    find(curl->multi_remove_handle, "curl_multi_remove_handle");
    find(curl->multi_perform, "curl_multi_perform");
    find(curl->multi_poll, "curl_multi_poll");
    find(curl->multi_info_read, "curl_multi_info_read");
    find(curl->multi_cleanup, "curl_multi_cleanup");
    find(curl->slist_append, "curl_slist_append");
    find(curl->slist_free_all, "curl_slist_free_all");
    return found;
}

} // namespace

const CurlLibrary* LoadedCurl()
{
    static CurlLibrary curl;
    static const CurlLibrary* loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // The library stays loaded for the process (its set-up is global).
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        using GlobalInit = decltype(&::curl_global_init);
        const auto globalInit = library ? reinterpret_cast<GlobalInit>(dlsym(library, "curl_global_init")) : nullptr;
        if (globalInit && FindCurlFunctions(library, &curl) && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK)
            loaded = &curl;
    });
    return loaded;
}
