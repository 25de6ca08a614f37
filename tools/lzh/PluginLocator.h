// Where the tool finds the plug-in module, and the one coder session a run of the tool uses.
// Order: --plugin PATH, then the path in the environment variable LZH_PLUGIN, then the module
// next to the executable.
#pragma once

#include <memory>
#include <string>

#include "host/CoderSession.h"
#include "tools/lzh/Commands.h"

namespace lzh {

// The file name of the plug-in module on this platform.
const char* PluginFileName();

// The path to load, following the order above.
std::string LocatePlugin(const ToolContext& context);

// Opens the plug-in on first use only, so commands that never decode (listing, stored
// members) work without it. Keeps the first failure and reports it again on later calls.
class LazySession {
public:
    explicit LazySession(const ToolContext& context) : context(context) {}

    // The open session, or null with error naming the plug-in path and what failed.
    host::CoderSession* Get(std::string& error);
    // True once loading was tried and failed: every later member needing it fails the same way.
    bool Unavailable() const { return tried && !session; }

private:
    const ToolContext& context;
    std::unique_ptr<host::CoderSession> session;
    bool tried = false;
    std::string failure;
};

}  // namespace lzh
