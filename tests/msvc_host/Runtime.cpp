/*
 * Gives the test host its fills and copies, heap, console output, file reading and comparisons,
 * using kernel32 calls and plain loops. Memory goes through Allocate and Free, which new and
 * delete also use, so a block from either route sits on the process heap and starts zero-filled.
 * PrintNumber and PrintLine both end in Print. A broken table or an exhausted heap prints a line
 * and ends the process with its own exit code.
 */
#include "Runtime.h"

namespace {

constexpr uint32_t HeapZeroMemory = 0x00000008;
constexpr uint32_t StdOutputHandle = static_cast<uint32_t>(-11);
constexpr uint32_t GenericRead = 0x80000000u;
constexpr uint32_t FileShareRead = 0x00000001;
constexpr uint32_t OpenExisting = 3;
constexpr uint32_t InvalidFileSize = 0xFFFFFFFFu;
// CreateFileW reports failure with this value, not with null, so ReadWholeFile compares against
// it.
void* const InvalidHandle = reinterpret_cast<void*>(static_cast<intptr_t>(-1));

}  // namespace

// The compiler may call these for its own copies and fills; the volatile access keeps it from
// turning the loops back into calls to themselves.
extern "C" void* memset(void* destination, int value, size_t size) {
    volatile uint8_t* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(value);
    return destination;
}

extern "C" void* memcpy(void* destination, const void* source, size_t size) {
    volatile uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < size; ++i) out[i] = in[i];
    return destination;
}

// A call of a pure virtual function: a broken table.
extern "C" int _purecall() {
    rt::PrintLine("FAIL: a pure virtual function was called");
    ExitProcess(3);
}

void* operator new(size_t size) { return rt::Allocate(size); }
void operator delete(void* block) noexcept { rt::Free(block); }
void operator delete(void* block, size_t) noexcept { rt::Free(block); }

namespace rt {

void* Allocate(size_t size) {
    // A request for 0 bytes asks for 1, so an empty file still yields a block and null keeps
    // meaning failure.
    void* block = HeapAlloc(GetProcessHeap(), HeapZeroMemory, size == 0 ? 1 : size);
    if (block == nullptr) {
        PrintLine("FAIL: out of memory");
        ExitProcess(4);
    }
    return block;
}

void Free(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

void Print(const char* text) {
    uint32_t length = 0;
    while (text[length] != '\0') ++length;
    uint32_t written = 0;
    WriteFile(GetStdHandle(StdOutputHandle), text, length, &written, nullptr);
}

void PrintNumber(int64_t number) {
    char digits[24];
    int at = 23;
    digits[at] = '\0';
    // Negating in unsigned arithmetic also covers the lowest int64_t, which has no positive
    // counterpart. Digits then fill the buffer from its end: for -305, the 5, 0 and 3 land at 22,
    // 21 and 20, and the sign at 19.
    uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    do {
        digits[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) digits[--at] = '-';
    Print(digits + at);
}

void PrintLine(const char* text) {
    Print(text);
    Print("\r\n");
}

uint8_t* ReadWholeFile(const wchar_t* name, uint32_t& size) {
    size = 0;
    void* file = CreateFileW(name, GenericRead, FileShareRead, nullptr, OpenExisting, 0, nullptr);
    if (file == InvalidHandle) return nullptr;
    const uint32_t length = GetFileSize(file, nullptr);
    uint8_t* data = length == InvalidFileSize ? nullptr : static_cast<uint8_t*>(Allocate(length));
    uint32_t done = 0;
    while (data != nullptr && done < length) {
        uint32_t got = 0;
        // A read may give fewer bytes than asked, hence the loop; success with 0 bytes means the
        // file ended early and counts as failure.
        if (ReadFile(file, data + done, length - done, &got, nullptr) == 0 || got == 0) {
            Free(data);
            data = nullptr;
            break;
        }
        done += got;
    }
    CloseHandle(file);
    if (data != nullptr) size = length;
    return data;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

bool SameText(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        // Inequality is tested first, so a terminator found next ends both texts.
        if (*a != *b) return false;
        if (*a == u'\0') return true;
    }
}

}  // namespace rt
