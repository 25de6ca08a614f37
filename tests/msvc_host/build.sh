#!/usr/bin/env bash
# Builds msvc_host.exe, the test host laid out by the Microsoft x64 C++ ABI, without any
# Microsoft SDK: clang++ compiles for x86_64-pc-windows-msvc, lld-link links against the
# mingw-w64 import library of kernel32 and nothing else (no C or C++ run-time library; the
# program brings the few pieces it needs and its own entry point).
# Usage: tests/msvc_host/build.sh OUTPUT.exe
# Needs: clang, lld, mingw-w64 (for libkernel32.a).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: build.sh OUTPUT.exe}
objects=$(mktemp -d "${TMPDIR:-/tmp}/msvc-host.XXXXXX")
trap 'rm -rf "$objects"' EXIT

kernel32=$(x86_64-w64-mingw32-gcc -print-file-name=libkernel32.a 2>/dev/null || true)
[ -f "$kernel32" ] || kernel32=/usr/x86_64-w64-mingw32/lib/libkernel32.a
[ -f "$kernel32" ] || { echo "msvc_host: libkernel32.a of mingw-w64 not found" >&2; exit 1; }

for source in Runtime HostObjects msvc_host; do
  clang++ --target=x86_64-pc-windows-msvc -std=c++17 -O1 -fno-exceptions -fno-rtti \
    -Wall -Wextra -Werror -c "$here/$source.cpp" -o "$objects/$source.obj"
done
lld-link /nologo /entry:mainCRTStartup /subsystem:console /nodefaultlib /out:"$out" \
  "$objects"/*.obj "$kernel32"
