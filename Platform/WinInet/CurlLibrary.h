// libcurl loaded on its first use rather than with the program: a start
// would otherwise map it and the thirty libraries it needs (TLS, Kerberos,
// LDAP ...) and run their set-up, though most runs never go online.
#pragma once

#include <curl/curl.h>

// The libcurl functions the program calls.
struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_pause) easy_pause;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// libcurl, loaded and set up (curl_global_init) by the first call of the
// process; null when it cannot be loaded or lacks a function.
const CurlLibrary* LoadedCurl();
