/*
 * Serves archive bytes by absolute offset, from a file or from memory, so that callers share no
 * read position. The Windows branch works on a stdio stream, whose single position forces a lock
 * around each read; the other branch uses pread, which needs none. Open records the size once, and
 * both ReadAt forms report a short count at the end and -1 for an error.
 */
#include "tools/archive/ArchiveInput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace archive {

#ifdef _WIN32

std::unique_ptr<FileInput> FileInput::Open(const std::string& path, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": cannot open: " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<FileInput> input(new FileInput());
    input->file = file;
    // The stream is left at its end, which is harmless because ReadAt seeks before each read. On
    // failure the destructor of input closes the file.
    if (_fseeki64(file, 0, SEEK_END) != 0) {
        error = path + ": cannot read: " + std::strerror(errno);
        return nullptr;
    }
    input->size = static_cast<uint64_t>(_ftelli64(file));
    return input;
}

FileInput::~FileInput() {
    if (file != nullptr) std::fclose(file);
}

int64_t FileInput::ReadAt(uint64_t offset, uint8_t* buffer, size_t count) {
    std::lock_guard<std::mutex> lock(positionLock);
    if (_fseeki64(file, static_cast<long long>(offset), SEEK_SET) != 0) return -1;
    size_t got = std::fread(buffer, 1, count, file);
    // A short count alone is just the end of the file; only the stream's error flag makes it a
    // failure.
    if (got < count && std::ferror(file)) return -1;
    return static_cast<int64_t>(got);
}

#else

std::unique_ptr<FileInput> FileInput::Open(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot open: " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<FileInput> input(new FileInput());
    input->fd = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = path + ": cannot read: " + std::strerror(errno);
        return nullptr;
    }
    // Opening a directory read-only succeeds on POSIX systems, so it has to be turned away here.
    if (S_ISDIR(info.st_mode)) {
        error = path + ": is a directory, not an archive";
        return nullptr;
    }
    input->size = static_cast<uint64_t>(info.st_size);
    return input;
}

FileInput::~FileInput() {
    if (fd >= 0) ::close(fd);
}

int64_t FileInput::ReadAt(uint64_t offset, uint8_t* buffer, size_t count) {
    size_t done = 0;
    // pread may deliver less than asked, so the loop goes on until the count is met or 0 marks the
    // end.
    while (done < count) {
        ssize_t got = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

#endif

int64_t MemoryInput::ReadAt(uint64_t offset, uint8_t* buffer, size_t count) {
    // This check also keeps the subtraction below from wrapping. With 10 bytes, offset 8 and count
    // 5, two bytes are copied.
    if (offset >= bytes.size()) return 0;
    size_t available = bytes.size() - static_cast<size_t>(offset);
    size_t take = count < available ? count : available;
    if (take > 0) std::memcpy(buffer, bytes.data() + offset, take);
    return static_cast<int64_t>(take);
}

}  // namespace archive
