/*
 * Opens the library at run time, fills a table of function pointers from it and keeps one
 * initialised table for the process. The loader returns a table only when every symbol was found,
 * so callers need not test single pointers. The first outcome is kept, success or failure, so a
 * failed load is not tried again.
 */
#include "platform/curl_library.h"

#include <dlfcn.h>

#include <string>

namespace velmorin::platform {
namespace {

template <typename Function>
bool look_up(void* handle, const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, symbol));
    return function != nullptr;
}

}  // namespace

Result<CurlLibrary> load_curl_library(const char* name) {
    // Once it serves, never closed: it stays for the rest of the process, as a linked one would.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read once and kept, because dlerror clears its message when called.
        const char* reason = ::dlerror();
        return make_error(std::string("the HTTP library could not be loaded: ") + (reason ? reason : name));
    }
    CurlLibrary library;
    const char* missing = nullptr;
    const auto need = [&](const char* symbol, auto& function) {
        // After the first miss the remaining lookups are skipped, so the error names the first
        // missing symbol.
        if (!missing && !look_up(handle, symbol, function)) missing = symbol;
    };
    need("curl_global_init", library.global_init);
    need("curl_easy_init", library.easy_init);
    need("curl_easy_setopt", library.easy_setopt);
    need("curl_easy_perform", library.easy_perform);
    need("curl_easy_getinfo", library.easy_getinfo);
    need("curl_easy_cleanup", library.easy_cleanup);
    need("curl_url", library.url);
    need("curl_url_set", library.url_set);
    need("curl_url_get", library.url_get);
    need("curl_url_cleanup", library.url_cleanup);
    need("curl_free", library.free);
    if (missing) {
        ::dlclose(handle);
        return make_error(std::string("the HTTP library ") + name + " has no " + missing);
    }
    return library;
}

Result<const CurlLibrary*> curl_library() {
    // A static local is initialised once even when several threads arrive together; the others
    // wait, so global_init runs a single time and before any other use of this table.
    static const Result<CurlLibrary> loaded = [] {
        auto library = load_curl_library(kCurlLibraryName);
        if (library && library.value().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return Result<CurlLibrary>(make_error("the HTTP library could not be initialised"));
        return library;
    }();
    if (!loaded) return loaded.failure();
    return &loaded.value();
}

}  // namespace velmorin::platform
