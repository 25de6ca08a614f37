/*
 * Turns the option, the environment or the program's own location into candidate paths, and opens
 * the module from one of them on demand. PluginPlaces sets the order, LocatePlugin picks from it,
 * and SearchedPlaces words the same choice for the failure message, so a change to the order must
 * be made in both PluginPlaces and SearchedPlaces. LazySession::Get ties them together under one
 * lock, which serialises both the loading and the adding of coders.
 */
#include "tools/lzh/PluginLocator.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "tools/archive/NativePath.h"

#include "host/WindowsApi.h"

namespace lzh {

const char* PluginFileName() {
#ifdef _WIN32
    return "LZH.dll";
#else
    return "LZH.so";
#endif
}

namespace {

// The directory of the running program: the kernel's link when there is one (argv[0] may be
// a bare name found through PATH), argv[0] otherwise.
std::filesystem::path ExecutableDirectory(const std::string& argv0) {
    std::error_code ec;
#ifdef _WIN32
    wchar_t buffer[32768];
    DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    // A return value equal to the buffer size means the path was cut off; then the argv[0] route
    // below is used.
    if (length > 0 && length < std::size(buffer)) {
        return std::filesystem::path(std::wstring(buffer, length)).parent_path();
    }
#else
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self.parent_path();
#endif
    std::filesystem::path given = archive::NativePath(argv0);
    std::filesystem::path absolute = std::filesystem::absolute(given, ec);
    // If the path cannot be made absolute, the path as given is used, so a bare name yields an
    // empty directory.
    return (ec ? given : absolute).parent_path();
}

}  // namespace

std::vector<std::string> PluginPlaces(const ToolContext& context) {
    if (!context.pluginOption.empty()) return {context.pluginOption};
    const char* fromEnvironment = std::getenv("LZH_PLUGIN");
    // A variable set to an empty string counts as not set.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return {fromEnvironment};
    const std::filesystem::path directory = ExecutableDirectory(context.executablePath);
    std::vector<std::string> places{archive::NarrowPath(directory / PluginFileName())};
#ifdef LZH_INSTALLED_PLUGIN_DIR
    // An installed lzh: the plug-in sits in the library directory, found relative to the
    // executable so that the installed tree can be moved as a whole.
    places.push_back(archive::NarrowPath(
        (directory / archive::NativePath(LZH_INSTALLED_PLUGIN_DIR) / PluginFileName())
            .lexically_normal()));
#endif
    return places;
}

std::string LocatePlugin(const ToolContext& context) {
    const std::vector<std::string> places = PluginPlaces(context);
    for (const std::string& place : places) {
        std::error_code ec;
        // With the error code, a place that cannot be examined counts as absent instead of
        // throwing.
        if (std::filesystem::exists(archive::NativePath(place), ec)) return place;
    }
    // PluginPlaces returns at least one path, so front is valid. Handing back a path that was not
    // found lets the open attempt produce the error.
    return places.front();
}

std::string SearchedPlaces(const ToolContext& context) {
    std::string text;
    if (!context.pluginOption.empty()) {
        text = "--plugin " + context.pluginOption;
    } else {
        const char* fromEnvironment = std::getenv("LZH_PLUGIN");
        if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
            text = std::string("LZH_PLUGIN=") + fromEnvironment;
        } else {
            text = "no --plugin, LZH_PLUGIN not set";
            for (const std::string& place : PluginPlaces(context)) text += ", " + place;
        }
    }
    return "looked for: " + text;
}

host::CoderSession* LazySession::Get(std::string& error, size_t worker) {
    // Held through the whole open, so workers that arrive meanwhile wait and then see its outcome.
    std::lock_guard<std::mutex> lock(opening);
    if (!tried) {
        // Set before the attempt, so a failed open is not repeated; later calls get the kept
        // failure text.
        tried = true;
        std::string openError;
        session = host::CoderSession::Open(LocatePlugin(context), openError);
        if (!session) failure = "cannot use the plug-in: " + openError + " (" + SearchedPlaces(context) + ")";
    }
    if (!session) {
        error = failure;
        return nullptr;
    }
    // A worker's coder is made when the worker first needs one.
    if (worker >= workers) {
        error = "no coder for worker " + std::to_string(worker);
        return nullptr;
    }
    if (worker >= session->CoderCount()) {
        std::string addError;
        // Coder numbers start at 0, so worker 2 asks for 3 coders. That may also make those of
        // lower workers that have not called yet.
        if (!session->AddCoders(worker + 1, addError)) {
            // Not stored in failure: the session stays usable for existing coders, and this
            // worker's next call tries again.
            error = "cannot use the plug-in: " + addError;
            return nullptr;
        }
    }
    return &session->Coder(worker);
}

}  // namespace lzh
