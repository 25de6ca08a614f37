// Opens the plug-in module at run time and resolves its seventeen exported functions. The host
// never links the plug-in: everything it calls goes through these pointers.
#pragma once

#include <memory>
#include <string>

#include "Coders/LZH/CoderApi.h"

namespace host {

// The plug-in's exported functions, in the order of CoderApi::ExportedNames.
struct CoderFunctions {
    CoderApi::StartUpFn StartUp = nullptr;
    CoderApi::ShutDownFn ShutDown = nullptr;
    CoderApi::QueryCollectionInfoFn QueryCollectionInfo = nullptr;
    CoderApi::CreateFn Create = nullptr;
    CoderApi::QueryInfoFn QueryInfo = nullptr;
    CoderApi::CloneFn Clone = nullptr;
    CoderApi::CountFn AddRef = nullptr;
    CoderApi::CountFn Release = nullptr;
    CoderApi::InitFn InitCompress = nullptr;
    CoderApi::PrepareFn PrepareCompressBuffer = nullptr;
    CoderApi::BufferFn CompressBuffer = nullptr;
    CoderApi::RunFn FlushCompressBuffer = nullptr;
    CoderApi::RunFn FinalCompress = nullptr;
    CoderApi::InitFn InitUncompress = nullptr;
    CoderApi::PrepareFn PrepareUncompressBuffer = nullptr;
    CoderApi::BufferFn UncompressBuffer = nullptr;
    CoderApi::RunFn FinalUncompress = nullptr;
};

// A loaded plug-in module; unloaded when the object goes.
class PluginModule {
public:
    // Loads the module at path and resolves all seventeen functions. On failure returns null
    // and sets error to a message naming the path and what went wrong (the loader's reason,
    // or every function the module does not export).
    static std::unique_ptr<PluginModule> Open(const std::string& path, std::string& error);

    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    ~PluginModule();

    const CoderFunctions& Functions() const { return functions; }
    const std::string& Path() const { return path; }
    // Any other symbol of the module, or null; for test modules that export more than a coder.
    void* Symbol(const char* name) const;

private:
    PluginModule(std::string path, void* library, const CoderFunctions& functions);

    std::string path;
    void* library = nullptr;  // dlopen handle, or the HMODULE on Windows
    CoderFunctions functions;
};

}  // namespace host
