#include "services/CurlLibrary.h"

#include <mutex>
#include <type_traits>

#include <dlfcn.h>

#include "core/Log.h"

namespace pillars {
namespace {

// Fills `out` from the opened `handle`; the name of the first function the
// library lacks, or null when it has them all.
const char* lookUp(void* handle, CurlLibrary& out) {
    const char* missing = nullptr;
    auto bind = [&](auto& slot, const char* name) {
        void* address = dlsym(handle, name);
        if (address == nullptr && missing == nullptr) {
            missing = name;
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
    };
    bind(out.globalInit, "curl_global_init");
    bind(out.easyInit, "curl_easy_init");
    bind(out.easyCleanup, "curl_easy_cleanup");
    bind(out.easyReset, "curl_easy_reset");
    bind(out.easySetopt, "curl_easy_setopt");
    bind(out.easyGetinfo, "curl_easy_getinfo");
    bind(out.easyStrerror, "curl_easy_strerror");
    bind(out.multiInit, "curl_multi_init");
    bind(out.multiCleanup, "curl_multi_cleanup");
    bind(out.multiAddHandle, "curl_multi_add_handle");
    bind(out.multiRemoveHandle, "curl_multi_remove_handle");
    bind(out.multiPerform, "curl_multi_perform");
    bind(out.multiInfoRead, "curl_multi_info_read");
    bind(out.multiPoll, "curl_multi_poll");
    bind(out.slistAppend, "curl_slist_append");
    bind(out.slistFreeAll, "curl_slist_free_all");
    bind(out.url, "curl_url");
    bind(out.urlCleanup, "curl_url_cleanup");
    bind(out.urlSet, "curl_url_set");
    bind(out.urlGet, "curl_url_get");
    bind(out.free, "curl_free");
    return missing;
}

bool load(const char* file, CurlLibrary& out, std::string& why) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        why = std::string("libcurl could not be loaded: ") + (text != nullptr ? text : file);
        return false;
    }
    if (const char* missing = lookUp(handle, out)) {
        why = std::string("libcurl could not be loaded: ") + file + " has no " + missing;
        dlclose(handle);
        return false;
    }
    // Kept open to the end: handles and threads of libcurl may outlive any owner here.
    return true;
}

struct Loaded {
    std::once_flag once;
    CurlLibrary functions{};
    bool ok = false;
    std::string why;
};

Loaded& loaded() {
    static Loaded state;
    std::call_once(state.once, [] {
        state.ok = load("libcurl.so.4", state.functions, state.why);
        if (!state.ok) {
            log::error(state.why + "; the game goes on without the web");
        }
    });
    return state;
}

}  // namespace

const CurlLibrary* CurlLibrary::get() {
    Loaded& state = loaded();
    return state.ok ? &state.functions : nullptr;
}

std::string CurlLibrary::loadError() {
    Loaded& state = loaded();
    return state.why;
}

std::unique_ptr<CurlLibrary> CurlLibrary::loadFrom(const char* file, std::string& why) {
    auto functions = std::make_unique<CurlLibrary>();
    if (!load(file, *functions, why)) {
        return nullptr;
    }
    return functions;
}

}  // namespace pillars
