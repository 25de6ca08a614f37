// The bytes of an archive, read at any offset: a file, or a buffer in memory (tests).
// ReadAt may be called from several threads at once (the workers of the parallel commands
// read their members while the headers are read on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace archive {

class ArchiveInput {
public:
    virtual ~ArchiveInput() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to size bytes at offset; returns the count (less only at the end), -1 on a read
    // error.
    virtual int64_t ReadAt(uint64_t offset, uint8_t* buffer, size_t size) = 0;
};

class FileInput final : public ArchiveInput {
public:
    // Opens path for reading; null with error (naming path and the reason) when it cannot.
    static std::unique_ptr<FileInput> Open(const std::string& path, std::string& error);
    ~FileInput() override;

    uint64_t Size() const override { return size; }
    int64_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override;

private:
    FileInput() = default;
#ifdef _WIN32
    std::FILE* file = nullptr;
    std::mutex positionLock;  // a read is a seek and a read of the one stream
#else
    int fd = -1;
#endif
    uint64_t size = 0;
};

class MemoryInput final : public ArchiveInput {
public:
    explicit MemoryInput(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
    uint64_t Size() const override { return bytes.size(); }
    int64_t ReadAt(uint64_t offset, uint8_t* buffer, size_t count) override;

private:
    std::vector<uint8_t> bytes;
};

}  // namespace archive
