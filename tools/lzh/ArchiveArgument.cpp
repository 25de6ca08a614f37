/*
 * Turns the archive argument into an object that reads at any offset, so that callers need not
 * know whether the bytes come from a named file or from standard input. A named file goes to
 * archive::FileInput. Standard input becomes a StreamInput over stdin itself when its position can
 * be told, or over a temporary copy that is filled to the end first. Failures while opening come
 * back as null with a message, and failures while reading as -1 from ReadAt.
 */
#include "tools/lzh/ArchiveArgument.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace lzh {

namespace {

// Plain fseek takes a long, which has 32 bits on Windows, so each platform's wide variant is used.
int SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET);
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET);
#endif
}

// An archive read through a stdio stream: standard input itself, or its copy.
class StreamInput final : public archive::ArchiveInput {
public:
    StreamInput(std::FILE* file, uint64_t base, uint64_t size, bool owned)
        : file(file), base(base), size(size), owned(owned) {}
    // Closing the tmpfile copy also deletes it; stdin is not this object's to close.
    ~StreamInput() override {
        if (owned) std::fclose(file);
    }
    uint64_t Size() const override { return size; }
    int64_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override {
        if (offset >= size) return 0;
        // Subtracting avoids the overflow that offset + count could have. With size 100, offset 90
        // and count 64, 10 bytes are read.
        if (count > size - offset) count = static_cast<size_t>(size - offset);
        // Workers read members at once; a read is a seek and a read of the one stream.
        std::lock_guard<std::mutex> lock(positionLock);
        if (SeekTo(file, base + offset) != 0) return -1;
        const size_t got = std::fread(buffer, 1, count, file);
        if (got < count && std::ferror(file)) return -1;
        return static_cast<int64_t>(got);
    }

private:
    std::FILE* file;
    uint64_t base;
    uint64_t size;
    bool owned;
    std::mutex positionLock;
};

std::unique_ptr<archive::ArchiveInput> OpenStandardInput(std::string& error) {
#ifdef _WIN32
    // Text mode would translate line ends and corrupt the archive's bytes.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    struct stat info {};
    if (fstat(fileno(stdin), &info) == 0 && S_ISREG(info.st_mode)) {
#ifdef _WIN32
        const long long here = _ftelli64(stdin);
#else
        const long long here = ftello(stdin);
#endif
        // Bytes already consumed from stdin are not part of the archive: at position 200 of a
        // 1000-byte file, base is 200 and size 800.
        const uint64_t start = here > 0 ? static_cast<uint64_t>(here) : 0;
        const uint64_t total = static_cast<uint64_t>(info.st_size);
        if (here >= 0) {
            return std::make_unique<StreamInput>(stdin, start, total > start ? total - start : 0,
                                                 false);
        }
    }
    std::FILE* copy = std::tmpfile();
    if (copy == nullptr) {
        error = std::string("cannot make a temporary copy of standard input: ") +
                std::strerror(errno);
        return nullptr;
    }
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t total = 0;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), stdin);
        // A short count alone may just be the end of input; ferror tells the two apart.
        if (got < buffer.size() && std::ferror(stdin)) {
            error = "(standard input): read error";
            std::fclose(copy);
            return nullptr;
        }
        if (got == 0) break;
        if (std::fwrite(buffer.data(), 1, got, copy) != got) {
            error = std::string("cannot copy standard input to a temporary file: ") +
                    std::strerror(errno);
            std::fclose(copy);
            return nullptr;
        }
        total += got;
    }
    // Pushes out the last buffered bytes, so a full disk is reported here.
    if (std::fflush(copy) != 0) {
        error = std::string("cannot copy standard input to a temporary file: ") +
                std::strerror(errno);
        std::fclose(copy);
        return nullptr;
    }
    return std::make_unique<StreamInput>(copy, 0, total, true);
}

}  // namespace

std::string ArchiveShownName(const std::string& path) {
    return IsStandardInput(path) ? "(standard input)" : path;
}

std::unique_ptr<archive::ArchiveInput> OpenArchive(const std::string& path, std::string& error) {
    if (IsStandardInput(path)) return OpenStandardInput(error);
    return archive::FileInput::Open(path, error);
}

}  // namespace lzh
