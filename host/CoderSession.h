// One coder of the plug-in, driven in the calling order the plug-in expects: start-up with the
// host module object, collection information, create plus one AddRef, coder information; then
// any number of runs; at the end Release until the count is 0 and shut down.
//
// A session can hold more coders of the same plug-in (AddCoders) for runs on several threads:
// each coder is driven by one thread at a time, and every call that reaches the host's
// property objects goes through PropertyLock (see there).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/CoderTypes.h"
#include "host/HostObjects.h"
#include "host/PluginLoader.h"
#include "host/RunBuffers.h"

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
    const CoderFunctions& Functions() const { return Primary().plugin->Functions(); }
    HostModule& Host() const { return *Primary().hostModule; }
    const std::string& PluginPath() const { return Primary().plugin->Path(); }

    // Makes further coders until the session holds count (this session's own coder is the
    // first), each created, counted and described as Open does with its own. Called on one
    // thread before any coder is used elsewhere. False with error when the plug-in makes none;
    // the coders made before stay.
    bool AddCoders(size_t count, std::string& error);
    size_t CoderCount() const { return 1 + extraCoders.size(); }
    // A session object that drives coder index (0: this one) through the same plug-in and host
    // module; it lives as long as this session.
    CoderSession& Coder(size_t index) { return index == 0 ? *this : *extraCoders[index - 1]; }

    // Held around every call that reaches the host's property objects: the Init and the Final
    // of a run (which attach, read and detach the option bag) and the making and releasing of
    // option bags. The plug-in counts its references on the host's kind modules with plain
    // integers and the host's object store has no lock of its own, so two such calls must not
    // overlap. The buffer calls of distinct coders touch only their own coder and may run at
    // once.
    std::mutex& PropertyLock() const { return Primary().propertyLock; }

    // The buffers this coder's runs are driven with; used by one thread at a time, like the
    // coder.
    RunBuffers& Buffers() { return buffers; }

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
    const CoderSession& Primary() const { return primary != nullptr ? *primary : *this; }

    // Set in the sessions of further coders: the session that owns the plug-in.
    const CoderSession* primary = nullptr;
    std::vector<std::unique_ptr<CoderSession>> extraCoders;
    mutable std::mutex propertyLock;
    RunBuffers buffers;
    std::unique_ptr<PluginModule> plugin;
    HostModuleRef hostModule;
    bool started = false;
    CoderHandle coder = 0;
    HostHandle collectionInfo = 0;
    HostHandle coderInfo = 0;
};

}  // namespace host
