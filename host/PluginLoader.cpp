#include "host/PluginLoader.h"

#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace host {

namespace {

#if defined(_WIN32)
void* LoadLibraryAt(const std::string& path, std::string& reason) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) reason = "error " + std::to_string(GetLastError());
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
    for (size_t i = 0; i < 17; ++i) {
        addresses[i] = FindSymbol(library, CoderApi::ExportedNames[i]);
        if (addresses[i] == nullptr) {
            if (!missing.empty()) missing += ", ";
            missing += CoderApi::ExportedNames[i];
        }
    }
    if (!missing.empty()) {
        UnloadLibrary(library);
        error = "plug-in '" + path + "' does not export " + missing;
        return nullptr;
    }

    CoderFunctions functions;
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
    return std::unique_ptr<PluginModule>(new PluginModule(path, library, functions));
}

PluginModule::PluginModule(std::string modulePath, void* handle, const CoderFunctions& resolved)
    : path(std::move(modulePath)), library(handle), functions(resolved) {}

void* PluginModule::Symbol(const char* name) const { return FindSymbol(library, name); }

PluginModule::~PluginModule() {
    if (library != nullptr) UnloadLibrary(library);
}

}  // namespace host
