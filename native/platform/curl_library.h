#pragma once
// libcurl, loaded when the first request is made rather than with the program: linked, it and
// its TLS stack would be loaded and relocated at every start, before the first window, though
// only downloads use it.

#include <curl/curl.h>

#include "core/result.h"

namespace velmorin::platform {

// The functions the HTTP client calls.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// Loads the library `name` and looks up every function; an error names what is missing.
Result<CurlLibrary> load_curl_library(const char* name);

// The library the system provides, loaded and globally initialised once for the process.
Result<const CurlLibrary*> curl_library();

}  // namespace velmorin::platform
