// Where the tool finds the plug-in module, and the one coder session a run of the tool uses.
// Order: --plugin PATH, then the path in the environment variable LZH_PLUGIN, then the module
// next to the executable, and for an installed lzh the one in its library directory
// (PREFIX/lib/lzh/ for PREFIX/bin/lzh).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/CoderSession.h"
#include "tools/lzh/Commands.h"

namespace lzh {

// The file name of the plug-in module on this platform.
const char* PluginFileName();

// The path to load, following the order above: the first that exists of PluginPlaces, else
// the first of them.
std::string LocatePlugin(const ToolContext& context);
// The places looked at, in order: the --plugin path alone, else the LZH_PLUGIN path alone,
// else the module beside the executable and, for an installed lzh, the library directory's.
std::vector<std::string> PluginPlaces(const ToolContext& context);
// Every place looked at, for the message when the plug-in cannot be loaded.
std::string SearchedPlaces(const ToolContext& context);

// Opens the plug-in on first use only, so commands that never decode (listing, stored
// members) work without it. Keeps the first failure and reports it again on later calls.
// With several workers each worker gets a coder of its own, made when it first asks; any
// worker may call Get.
class LazySession {
public:
    explicit LazySession(const ToolContext& context, size_t workers = 1)
        : context(context), workers(workers < 1 ? 1 : workers) {}

    // The session of worker's own coder, or null with error naming the plug-in path and what
    // failed.
    host::CoderSession* Get(std::string& error, size_t worker = 0);
    // True once loading was tried and failed: every later member needing it fails the same way.
    bool Unavailable() const {
        std::lock_guard<std::mutex> lock(opening);
        return tried && !session;
    }
    // True once loading was tried, whether it worked or not.
    bool Tried() const {
        std::lock_guard<std::mutex> lock(opening);
        return tried;
    }

private:
    const ToolContext& context;
    const size_t workers;
    mutable std::mutex opening;
    std::unique_ptr<host::CoderSession> session;
    bool tried = false;
    std::string failure;
};

}  // namespace lzh
