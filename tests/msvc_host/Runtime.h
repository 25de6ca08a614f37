// The little of a C and C++ run-time library the Microsoft-ABI test host needs, over kernel32
// alone: it is linked with /nodefaultlib, so nothing else is there. Declared as a Windows
// program declares them; the import library is mingw-w64's libkernel32.a.
#pragma once

using size_t = decltype(sizeof 0);
using int32_t = int;
using uint32_t = unsigned int;
using int64_t = long long;
using uint64_t = unsigned long long;
using uint8_t = unsigned char;
using intptr_t = long long;
using uintptr_t = unsigned long long;

static_assert(sizeof(void*) == 8 && sizeof(uintptr_t) == 8, "a 64-bit Windows program");

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryW(const wchar_t* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
__declspec(dllimport) void* __stdcall GetProcessHeap();
__declspec(dllimport) void* __stdcall HeapAlloc(void* heap, uint32_t flags, size_t size);
__declspec(dllimport) int __stdcall HeapFree(void* heap, uint32_t flags, void* block);
__declspec(dllimport) void* __stdcall GetStdHandle(uint32_t which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, uint32_t size, uint32_t* written,
                                              void* overlapped);
__declspec(dllimport) int __stdcall ReadFile(void* file, void* data, uint32_t size, uint32_t* read, void* overlapped);
__declspec(dllimport) void* __stdcall CreateFileW(const wchar_t* name, uint32_t access, uint32_t share,
                                                  void* security, uint32_t disposition, uint32_t flags,
                                                  void* templateFile);
__declspec(dllimport) uint32_t __stdcall GetFileSize(void* file, uint32_t* high);
__declspec(dllimport) int __stdcall CloseHandle(void* object);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(uint32_t code);

void* memset(void* destination, int value, size_t size);
void* memcpy(void* destination, const void* source, size_t size);
int _purecall();
}

namespace rt {

void* Allocate(size_t size);  // zero-filled; ends the process when the heap is exhausted
void Free(void* block);

// Output on standard output; numbers in decimal.
void Print(const char* text);
void PrintNumber(int64_t number);
void PrintLine(const char* text);

// The whole of a file, on the heap (give it back with Free); null when it cannot be read.
uint8_t* ReadWholeFile(const wchar_t* name, uint32_t& size);

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t size);
bool SameText(const char16_t* a, const char16_t* b);

}  // namespace rt
