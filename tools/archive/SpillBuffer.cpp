#include "tools/archive/SpillBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/WindowsApi.h"

namespace archive {

namespace {

constexpr size_t kReadBackChunk = 64 * 1024;

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A file without a name that goes away when it is closed or the process ends. On Windows the C
// runtime's tmpfile() makes it in the root of the current drive, which ordinary users may not
// write to: there it goes into the user's temporary directory, opened for deletion on close.
std::FILE* AnonymousFile() {
#ifdef _WIN32
    wchar_t directory[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(directory, L"lzh", 0, name) == 0) {
        errno = EACCES;
        return nullptr;
    }
    std::FILE* file = _wfopen(name, L"w+bD");
    if (file == nullptr) DeleteFileW(name);
    return file;
#else
    return std::tmpfile();
#endif
}

}  // namespace

SpillBuffer::~SpillBuffer() {
    if (file != nullptr) std::fclose(file);
}

bool SpillBuffer::Append(const uint8_t* data, size_t size, std::string& error) {
    // Memory first, up to the limit; once anything went to the file, everything after it does.
    size_t kept = 0;
    if (spilled == 0) kept = std::min(size, kMemoryLimit - memory.size());
    memory.insert(memory.end(), data, data + kept);
    const size_t rest = size - kept;
    if (rest == 0) return true;
    if (file == nullptr) {
        // Removed by the system when it is closed, or when the process ends.
        file = AnonymousFile();
        if (file == nullptr) {
            error = SystemError("cannot make a temporary file");
            return false;
        }
    }
    if (std::fwrite(data + kept, 1, rest, file) != rest) {
        error = SystemError("cannot write a temporary file");
        return false;
    }
    spilled += rest;
    return true;
}

void SpillBuffer::Clear() {
    memory.clear();
    if (file != nullptr) std::fclose(file);
    file = nullptr;
    spilled = 0;
}

bool SpillBuffer::CopyTo(const std::function<bool(const uint8_t*, size_t, std::string&)>& out,
                         std::string& error) {
    if (!memory.empty() && !out(memory.data(), memory.size(), error)) return false;
    if (spilled == 0) return true;
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        error = SystemError("cannot read back a temporary file");
        return false;
    }
    std::vector<uint8_t> chunk(kReadBackChunk);
    uint64_t left = spilled;
    while (left != 0) {
        const size_t want = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
        const size_t got = std::fread(chunk.data(), 1, want, file);
        if (got != want) {
            error = std::ferror(file) ? SystemError("cannot read back a temporary file")
                                      : std::string("a temporary file came back short");
            return false;
        }
        if (!out(chunk.data(), got, error)) return false;
        left -= got;
    }
    return true;
}

}  // namespace archive
