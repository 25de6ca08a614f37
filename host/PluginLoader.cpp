/*
 * Turns a plug-in path into a loaded module with a full table of function pointers, or into an
 * error message. Two sets of helpers with the same names wrap the Windows loader and dlopen, so
 * the code below them is the same on both platforms. Open loads the library, looks up the exported
 * names and hands the handle to a PluginModule once nothing is missing; the destructor then
 * unloads it. Pointers taken from a module must not be called after it is destroyed.
 */
#include "host/PluginLoader.h"

#include <utility>

#include "host/WindowsApi.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace host {

namespace {

#if defined(_WIN32)
// The path as Windows wants it: UTF-16, with backslashes. Paths come as UTF-8 (what
// std::filesystem gives here); a string that is not UTF-8 is taken in the ANSI code page.
std::wstring WidePath(const std::string& path) {
    std::wstring wide;
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        // Strict checking makes the UTF-8 attempt fail on malformed bytes, so the loop moves on to
        // the ANSI code page instead of getting replacement characters.
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        const int length = MultiByteToWideChar(codePage, flags, path.data(),
                                               static_cast<int>(path.size()), nullptr, 0);
        // An empty path also gives length 0 but is no failure. If both code pages fail, the result
        // stays empty.
        if (length <= 0 && !path.empty()) continue;
        wide.assign(static_cast<size_t>(length), L'\0');
        MultiByteToWideChar(codePage, flags, path.data(), static_cast<int>(path.size()),
                            wide.data(), length);
        break;
    }
    for (wchar_t& c : wide) {
        if (c == L'/') c = L'\\';
    }
    return wide;
}

std::string SystemMessage(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = "error " + std::to_string(code);
    if (length > 0 && text != nullptr) {
        std::string described(text, length);
        // System messages usually end in a full stop and a line break, which would spoil a longer
        // message. On an English system code 126 gives "error 126: The specified module could not
        // be found".
        while (!described.empty() && (described.back() == '\n' || described.back() == '\r' ||
                                      described.back() == ' ' || described.back() == '.')) {
            described.pop_back();
        }
        if (!described.empty()) message += ": " + described;
    }
    // FORMAT_MESSAGE_ALLOCATE_BUFFER made the system allocate the text, so it has to go back
    // through LocalFree.
    if (text != nullptr) LocalFree(text);
    return message;
}

void* LoadLibraryAt(const std::string& path, std::string& reason) {
    // A module that fails to load is reported here, not in a message box.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    HMODULE library = LoadLibraryW(WidePath(path).c_str());
    // Read before the error mode is restored, since that call may overwrite the thread's last
    // error.
    const DWORD code = GetLastError();
    SetThreadErrorMode(previousMode, nullptr);
    if (library == nullptr) reason = SystemMessage(code);
    return reinterpret_cast<void*>(library);
}
void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}
void UnloadLibrary(void* library) { FreeLibrary(reinterpret_cast<HMODULE>(library)); }
#else
void* LoadLibraryAt(const std::string& path, std::string& reason) {
    // RTLD_LOCAL keeps the plug-in's symbols out of the host's namespace, as a separate
    // module on Windows would be.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror clears the message as it returns it, so it is called once and the pointer kept.
        const char* message = dlerror();
        reason = message != nullptr ? message : "unknown error";
    }
    return library;
}
void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }
void UnloadLibrary(void* library) { dlclose(library); }
#endif

// Stores a resolved address in a function pointer of any of the table's types.
template <typename Fn>
void Assign(Fn& slot, void* address) {
    static_assert(sizeof(Fn) == sizeof(void*));
    slot = reinterpret_cast<Fn>(address);
}

}  // namespace

std::unique_ptr<PluginModule> PluginModule::Open(const std::string& path, std::string& error) {
    std::string reason;
    void* library = LoadLibraryAt(path, reason);
    if (library == nullptr) {
        error = "cannot load plug-in '" + path + "': " + reason;
        return nullptr;
    }

    void* addresses[17] = {};
    std::string missing;
    // The loop goes on after a miss, so one failed load names all the absent functions.
    for (size_t i = 0; i < 17; ++i) {
        addresses[i] = FindSymbol(library, CoderApi::ExportedNames[i]);
        if (addresses[i] == nullptr) {
            if (!missing.empty()) missing += ", ";
            missing += CoderApi::ExportedNames[i];
        }
    }
    if (!missing.empty()) {
        // No PluginModule owns the handle yet, so it must be released by hand on this path.
        UnloadLibrary(library);
        error = "plug-in '" + path + "' does not export " + missing;
        return nullptr;
    }

    CoderFunctions functions;
    // Each index is the position of the name in CoderApi::ExportedNames. The cast in Assign
    // accepts any address, so a swapped index would compile and call a function through the wrong
    // signature.
    Assign(functions.StartUp, addresses[0]);
    Assign(functions.ShutDown, addresses[1]);
    Assign(functions.QueryCollectionInfo, addresses[2]);
    Assign(functions.Create, addresses[3]);
    Assign(functions.QueryInfo, addresses[4]);
    Assign(functions.Clone, addresses[5]);
    Assign(functions.AddRef, addresses[6]);
    Assign(functions.Release, addresses[7]);
    Assign(functions.InitCompress, addresses[8]);
    Assign(functions.PrepareCompressBuffer, addresses[9]);
    Assign(functions.CompressBuffer, addresses[10]);
    Assign(functions.FlushCompressBuffer, addresses[11]);
    Assign(functions.FinalCompress, addresses[12]);
    Assign(functions.InitUncompress, addresses[13]);
    Assign(functions.PrepareUncompressBuffer, addresses[14]);
    Assign(functions.UncompressBuffer, addresses[15]);
    Assign(functions.FinalUncompress, addresses[16]);
    // The constructor is private, which rules out std::make_unique. From here on the object owns
    // the library handle.
    return std::unique_ptr<PluginModule>(new PluginModule(path, library, functions));
}

PluginModule::PluginModule(std::string modulePath, void* handle, const CoderFunctions& resolved)
    : path(std::move(modulePath)), library(handle), functions(resolved) {}

void* PluginModule::Symbol(const char* name) const { return FindSymbol(library, name); }

PluginModule::~PluginModule() {
    if (library != nullptr) UnloadLibrary(library);
}

}  // namespace host
