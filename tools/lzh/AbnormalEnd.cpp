#include "tools/lzh/AbnormalEnd.h"

#ifdef _WIN32
#include <io.h>

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "host/WindowsApi.h"
#endif

namespace lzh {

#ifdef _WIN32

namespace {

// Both reports run in a program that is failing: they write with one system call and take no
// lock of the C runtime, allocate nothing, and format the code by hand.
void Say(const char* text, size_t size) { _write(2, text, static_cast<unsigned>(size)); }

extern "C" void SayAborted(int) {
    static const char kMessage[] = "lzh: stopped by an internal error (abort)\n";
    Say(kMessage, sizeof kMessage - 1);
    // On return the runtime ends the program with status 3, as it would have.
}

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

// Writes value as 0x and digits hexadecimal digits.
size_t PutHex(char* text, uint64_t value, int digits) {
    size_t size = 0;
    text[size++] = '0';
    text[size++] = 'x';
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        text[size++] = "0123456789ABCDEF"[(value >> shift) & 0xF];
    }
    return size;
}

LONG WINAPI SayCrashed(EXCEPTION_POINTERS* exception) {
    // The C runtime's filter first: it hands some exceptions to signal handlers, which may
    // resolve them.
    if (previousFilter != nullptr && previousFilter(exception) == EXCEPTION_CONTINUE_EXECUTION) {
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    static const char kPrefix[] = "lzh: crashed (exception ";
    static const char kAt[] = " at ";
    char text[sizeof kPrefix + sizeof kAt + 40];
    size_t size = 0;
    for (const char* c = kPrefix; *c != '\0'; ++c) text[size++] = *c;
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    size += PutHex(text + size, record.ExceptionCode, 8);
    for (const char* c = kAt; *c != '\0'; ++c) text[size++] = *c;
    size += PutHex(text + size, reinterpret_cast<uintptr_t>(record.ExceptionAddress), 16);
    text[size++] = ')';
    text[size++] = '\n';
    Say(text, size);
    // Ended here, with the exception code as its status, as Windows itself ends it: under Wine
    // the rest of the program was seen to go on after a crash on a worker thread, and to end
    // with status 0.
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void ReportAbnormalEnd() {
    std::signal(SIGABRT, SayAborted);
    previousFilter = SetUnhandledExceptionFilter(SayCrashed);
}

#else

void ReportAbnormalEnd() {}

#endif

}  // namespace lzh
