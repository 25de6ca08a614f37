/*
 * Turns raw fuzz input into sized byte runs and strings, and opens the plug-in lazily on first
 * use, ending the process through Fail if that does not work.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

// Clamping to Left() keeps position from passing size, so Left() cannot wrap. With 3 bytes left, a
// request for 8 returns 3, without zero padding.
std::vector<uint8_t> InputBytes::Bytes(size_t count) {
    const size_t take = count < Left() ? count : Left();
    std::vector<uint8_t> out(data + position, data + position + take);
    position += take;
    return out;
}

std::string InputBytes::Text(size_t maxLength) {
    // The modulo keeps the length within maxLength: with 12, a length byte of 200 gives 200 % 13 =
    // 5.
    const size_t length = Byte() % (maxLength + 1);
    const std::vector<uint8_t> bytes = Bytes(length);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> InputBytes::Rest() { return Bytes(Left()); }

void Fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "fuzz target %s: invariant broken: %s\n", target, what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string PluginPath() {
    const char* fromEnvironment = std::getenv("LZH_PLUGIN");
    // A variable set to an empty string counts as unset.
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') return fromEnvironment;
    return LZH_PLUGIN_PATH;
}

host::CoderSession& SharedSession() {
    // Kept for the life of the process: the plug-in's module-wide state stays started.
    static host::CoderSession* session = [] {
        std::string error;
        std::unique_ptr<host::CoderSession> opened = host::CoderSession::Open(PluginPath(), error);
        // Fail does not return, so a null session is never stored or dereferenced below.
        if (!opened) Fail("setup", error);
        return opened.release();
    }();
    return *session;
}

const host::CoderFunctions& SharedModule() {
    static host::PluginModule* module = [] {
        std::string error;
        std::unique_ptr<host::PluginModule> opened = host::PluginModule::Open(PluginPath(), error);
        if (!opened) Fail("setup", error);
        // Giving up ownership means no destructor runs at exit, so the returned function table's
        // module object outlives every caller.
        return opened.release();
    }();
    return module->Functions();
}

}  // namespace fuzz
