// What every fuzz target shares: a reader that takes the fuzz input apart into the values a
// target needs, the check that stops the run when an invariant breaks, and the plug-in module
// the targets drive through its exported functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/CoderSession.h"
#include "host/PluginLoader.h"

namespace fuzz {

// Hands out the input front to back. Past its end every value reads as zero, so a target
// never has to test how much is left before taking a value.
class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint8_t Byte() { return position < size ? data[position++] : 0; }
    uint32_t U16() {
        const uint32_t low = Byte();
        return low | (static_cast<uint32_t>(Byte()) << 8);
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | (U16() << 16);
    }
    uint64_t U64() {
        const uint64_t low = U32();
        return low | (static_cast<uint64_t>(U32()) << 32);
    }
    // A value from 0 to bound - 1 (bound > 0).
    uint32_t Below(uint32_t bound) { return U16() % bound; }
    bool Flag() { return (Byte() & 1) != 0; }
    // Up to count bytes (fewer at the end of the input).
    std::vector<uint8_t> Bytes(size_t count);
    // A string of at most maxLength bytes: a length byte, then the bytes.
    std::string Text(size_t maxLength);
    // Everything not taken yet.
    std::vector<uint8_t> Rest();
    size_t Left() const { return size - position; }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

// Reports a broken invariant with the target's name and stops the process, so that libFuzzer
// (or the replay of saved inputs) records the input as a finding.
[[noreturn]] void Fail(const char* target, const std::string& what);

// Path of the plug-in module: LZH_PLUGIN in the environment, else the module of this build.
std::string PluginPath();

// The plug-in loaded once per process with one coder opened the way a host does; the targets
// that only run streams share it across inputs. Stops the process when it cannot be opened.
host::CoderSession& SharedSession();

// The plug-in module loaded once per process, not started; for the target that makes every
// call itself.
const host::CoderFunctions& SharedModule();

}  // namespace fuzz

#define FUZZ_CHECK(target, condition, what)                   \
    do {                                                      \
        if (!(condition)) ::fuzz::Fail(target, (what));       \
    } while (false)
