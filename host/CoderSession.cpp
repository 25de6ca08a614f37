#include "host/CoderSession.h"

#include "host/ResultText.h"

namespace host {

namespace {

// The plug-in keeps its collection and the host module object in module-wide globals, so two
// sessions at once would replace each other's host module and shut each other down.
int openSessions = 0;

// A Release loop that does not end means a broken count in the plug-in; stop well after the
// one reference this session took.
constexpr int kMaxReleases = 64;

}  // namespace

std::unique_ptr<CoderSession> CoderSession::Open(const std::string& pluginPath, std::string& error) {
    return Open(pluginPath, HostModuleOptions{}, error);
}

std::unique_ptr<CoderSession> CoderSession::Open(const std::string& pluginPath,
                                                 const HostModuleOptions& options,
                                                 std::string& error) {
    if (openSessions > 0) {
        error = "cannot open plug-in '" + pluginPath + "': a coder session is already open";
        return nullptr;
    }
    std::unique_ptr<PluginModule> plugin = PluginModule::Open(pluginPath, error);
    if (!plugin) return nullptr;

    std::unique_ptr<CoderSession> session(new CoderSession());
    ++openSessions;
    session->plugin = std::move(plugin);
    session->hostModule = MakeHostModule(options);
    const CoderFunctions& f = session->Functions();
    auto fail = [&](const char* step, CoderResult result) {
        error = "plug-in '" + pluginPath + "': " + step + " failed: " + DescribeResult(result);
        return nullptr;
    };

    CoderResult result = f.StartUp(session->hostModule.get());
    session->started = true;  // shut down again even after a failed start-up
    if (!Succeeded(result)) return fail("Coder_StartUp", result);

    result = f.QueryCollectionInfo(&session->collectionInfo);
    if (!Succeeded(result)) return fail("Coder_QueryCollectionInfo", result);

    CoderHandle coder = 0;
    result = f.Create(&coder, 0, 0);
    if (!Succeeded(result)) return fail("Coder_Create", result);
    if (coder == 0) return fail("Coder_Create", ResultCreateFailed);
    int32_t count = f.AddRef(coder);
    session->coder = coder;
    if (count != 1) {
        error = "plug-in '" + pluginPath + "': Coder_AddRef on a new coder returned " +
                std::to_string(count) + " instead of 1";
        return nullptr;
    }

    result = f.QueryInfo(coder, &session->coderInfo);
    if (!Succeeded(result)) return fail("Coder_QueryInfo", result);
    return session;
}

bool CoderSession::AddCoders(size_t count, std::string& error) {
    const CoderFunctions& f = Functions();
    std::lock_guard<std::mutex> lock(PropertyLock());
    while (CoderCount() < count) {
        std::unique_ptr<CoderSession> extra(new CoderSession());
        extra->primary = this;
        CoderHandle made = 0;
        CoderResult result = f.Create(&made, 0, 0);
        if (!Succeeded(result) || made == 0) {
            error = "plug-in '" + PluginPath() + "': Coder_Create for coder " +
                    std::to_string(CoderCount() + 1) + " failed: " +
                    DescribeResult(Succeeded(result) ? ResultCreateFailed : result);
            return false;
        }
        extra->coder = made;
        const int32_t count1 = f.AddRef(made);
        if (count1 != 1) {
            error = "plug-in '" + PluginPath() + "': Coder_AddRef on a new coder returned " +
                    std::to_string(count1) + " instead of 1";
            return false;
        }
        result = f.QueryInfo(made, &extra->coderInfo);
        if (!Succeeded(result)) {
            error = "plug-in '" + PluginPath() + "': Coder_QueryInfo failed: " + DescribeResult(result);
            return false;
        }
        extraCoders.push_back(std::move(extra));
    }
    return true;
}

CoderSession::~CoderSession() {
    if (primary != nullptr) {
        // A further coder: released here, the plug-in stays with the primary session.
        if (coder != 0) {
            const CoderFunctions& f = Functions();
            for (int i = 0; i < kMaxReleases && f.Release(coder) > 0; ++i) {
            }
        }
        return;
    }
    // The further coders go first, while the plug-in is still started.
    extraCoders.clear();
    if (plugin) {
        const CoderFunctions& f = plugin->Functions();
        if (coder != 0) {
            for (int i = 0; i < kMaxReleases && f.Release(coder) > 0; ++i) {
            }
            coder = 0;
        }
        if (started) f.ShutDown();
        --openSessions;
    }
    // The host module goes before the plug-in is unloaded: its objects live on the host side.
    hostModule = HostModuleRef();
    plugin.reset();
}

std::vector<ItemView> CoderSession::CollectionInfoItems() const { return Host().Items(collectionInfo); }

std::vector<ItemView> CoderSession::CoderInfoItems() const { return Host().Items(coderInfo); }

std::string CoderSession::CoderName() const {
    for (const ItemView& item : CoderInfoItems()) {
        if (item.key == 1 && item.typeCode == Common::Helper::ValueTypeText) return Utf8FromUtf16(item.text);
    }
    return {};
}

}  // namespace host
