#include "tools/lzh/AbnormalEnd.h"

#ifdef _WIN32
#include <io.h>

#include <csignal>
#include <cstddef>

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

LONG WINAPI SayCrashed(EXCEPTION_POINTERS* exception) {
    static const char kPrefix[] = "lzh: crashed (exception 0x";
    char text[sizeof kPrefix + 16];
    size_t size = sizeof kPrefix - 1;
    for (size_t i = 0; i < size; ++i) text[i] = kPrefix[i];
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    for (int shift = 28; shift >= 0; shift -= 4) text[size++] = "0123456789ABCDEF"[(code >> shift) & 0xF];
    text[size++] = ')';
    text[size++] = '\n';
    Say(text, size);
    // The C runtime's own filter, and after it the system's, still decide what happens.
    return previousFilter != nullptr ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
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
