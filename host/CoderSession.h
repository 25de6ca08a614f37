// One coder of the plug-in, driven in the calling order the plug-in expects: start-up with the
// host module object, collection information, create plus one AddRef, coder information; then
// any number of runs; at the end Release until the count is 0 and shut down.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/CoderTypes.h"
#include "host/HostObjects.h"
#include "host/PluginLoader.h"

namespace host {

class CoderSession {
public:
    // Loads the plug-in at pluginPath and opens a coder. On failure returns null and sets error
    // to a message naming the path and the step that failed. The plug-in keeps module-wide
    // state, so only one session may be open at a time in a process; a second Open while one
    // is open fails.
    static std::unique_ptr<CoderSession> Open(const std::string& pluginPath, std::string& error);
    static std::unique_ptr<CoderSession> Open(const std::string& pluginPath,
                                              const HostModuleOptions& options,
                                              std::string& error);

    CoderSession(const CoderSession&) = delete;
    CoderSession& operator=(const CoderSession&) = delete;
    ~CoderSession();

    CoderHandle Handle() const { return coder; }
    const CoderFunctions& Functions() const { return plugin->Functions(); }
    HostModule& Host() const { return *hostModule; }
    const std::string& PluginPath() const { return plugin->Path(); }

    // The information bags as the plug-in handed them over (0 when it made none), and their
    // items read back in the order the plug-in wrote them.
    HostHandle CollectionInfo() const { return collectionInfo; }
    HostHandle CoderInfo() const { return coderInfo; }
    std::vector<ItemView> CollectionInfoItems() const;
    std::vector<ItemView> CoderInfoItems() const;
    // Item 1 of the coder information as UTF-8, empty when missing.
    std::string CoderName() const;

private:
    CoderSession() = default;

    std::unique_ptr<PluginModule> plugin;
    HostModuleRef hostModule;
    bool started = false;
    CoderHandle coder = 0;
    HostHandle collectionInfo = 0;
    HostHandle coderInfo = 0;
};

}  // namespace host
