#!/usr/bin/env bash
# Cross-builds LZH.dll, lzh.exe and the test programs for 64-bit Windows with mingw-w64, checks
# what the DLL exports and imports, runs the test programs under Wine against LZH.dll, and has
# lzh.exe write and read archives that the Linux LHA tools then check.
#
# It also builds a test host laid out by the Microsoft x64 C++ ABI (tests/msvc_host) and runs it
# against LZH.dll under Wine.
#
# Needs: g++-mingw-w64-x86-64-posix, wine64, googletest (sources), cmake, clang and lld (the
# Microsoft-ABI host), and the peers lhasa, bsdtar (libarchive-tools), 7zz (7zip) and jlha
# (jlha-utils).
# Environment: BUILD_DIR (default build-win), JOBS, WINE (the launcher), WINESERVER (the server,
# default the one beside the launcher), WINEPREFIX (a fresh one in a temporary directory when
# unset). Exits non-zero on the first failure; a failing Windows program is shown with its exit
# status and everything it and Wine wrote to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=${BUILD_DIR:-build-win}
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=${JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8

fail() { echo "windows-test: $*" >&2; exit 1; }
step() { echo "=== windows: $*"; }

# ---- tools ----
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump cmake clang++ lld-link; do
  command -v "$tool" >/dev/null || fail "$tool is missing (apt-get install g++-mingw-w64-x86-64-posix cmake clang lld)"
done
wine=${WINE:-}
if [ -z "$wine" ]; then
  for candidate in wine64 /usr/lib/wine/wine64 wine; do
    if command -v "$candidate" >/dev/null; then wine=$(command -v "$candidate"); break; fi
  done
fi
[ -n "$wine" ] || fail "no Wine launcher found (apt-get install wine64, or set WINE)"
wineserver=${WINESERVER:-$(dirname "$wine")/wineserver}
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || fail "no wineserver found beside $wine (apt-get install wine64, or set WINESERVER)"
for peer in lhasa bsdtar 7zz jlha; do
  command -v "$peer" >/dev/null || fail "$peer is missing (apt-get install lhasa libarchive-tools 7zip jlha-utils)"
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lzh-windows.XXXXXX")
own_prefix=0
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$scratch/wineprefix
  own_prefix=1
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko installer prompts in a new prefix
cleanup() {
  # Stop the wineserver of our own prefix only, then drop the scratch directory.
  if [ "$own_prefix" = 1 ]; then
    "$wineserver" -k 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Runs a Windows program under Wine with Wine's own error messages on: with WINEDEBUG=-all a
# program that Wine cannot load or start exits non-zero without a word. Its standard error is
# kept; when the program succeeds it is passed on without Wine's lines, when it fails all of it
# is shown with the exit status. A Windows status such as 0xC0000005 reaches the shell as its
# low byte (5); 3 is abort() or a C++ exception nobody caught; above 128, a signal.
run_windows() {
  local status=0 said=$scratch/stderr.txt
  WINEDEBUG=-all,err+all "$wine" "$@" 2>"$said" || status=$?
  if [ "$status" -eq 0 ]; then
    grep -v -E '^[0-9a-f]+:err:' "$said" >&2 || true
  else
    {
      echo "windows-test: $(basename "$1") ${*:2} exited with status $status; its standard error:"
      sed 's/^/    /' "$said"
    } >&2
  fi
  return "$status"
}

# ---- build ----
step "configure and build in $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLZH_BUILD_BENCH=OFF -DLZH_WINE="$wine" >/dev/null
cmake --build "$build" -j "$jobs"

dll=$build/LZH.dll
exe=$build/tools/lzh.exe
[ -f "$dll" ] || fail "$dll was not built"
[ -f "$exe" ] || fail "$exe was not built"

# ---- export and import tables ----
step "export and import tables"
"$root/scripts/check-windows-binaries" "$dll" "$exe" || fail "the tables of LZH.dll or lzh.exe are wrong"

# ---- the Wine prefix, made before the tests race for it ----
# Wine's server ends as soon as its last program has (Debian starts it with -p0). A program
# started in that moment may connect to the server just before it goes and die at once, its
# only trace "wine client error:0: recvmsg: Connection reset by peer" (seen 4 times in 3400
# runs of lzh.exe back to back). In a prefix of its own the script keeps one server up from here
# to the end instead, and cleanup stops it. The first program that server runs starts Wine's
# background services, which hold that program's standard error open for as long as they live:
# a throwaway command with its output in /dev/null starts them, so that they keep no pipe open
# that ctest or a step reads to its end.
step "Wine prefix"
"$wine" cmd /c exit </dev/null >"$scratch/prefix.log" 2>&1 ||
  { cat "$scratch/prefix.log" >&2; fail "Wine cannot run a program in $WINEPREFIX"; }
if [ "$own_prefix" = 1 ]; then
  timeout 120 "$wineserver" -w || fail "the wineserver that made the prefix did not end"
  "$wineserver" -p || fail "$wineserver cannot be started to stay up"
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || fail "Wine cannot run a program with the lasting wineserver"
  echo "$WINEPREFIX, one wineserver for the whole run"
else
  echo "$WINEPREFIX, as given"
fi

# ---- the test programs under Wine ----
step "test programs under Wine ($wine)"
(cd "$build" && ctest --output-on-failure -j "$jobs")

# ---- a host built for the Microsoft C++ ABI ----
step "Microsoft-ABI test host against LZH.dll"
"$root/tests/msvc_host/build.sh" "$build/msvc_host.exe" || fail "the Microsoft-ABI test host did not build"
msvc_work=$scratch/msvc-host
mkdir -p "$msvc_work"
# The member jlha compresses: a repetitive table, random bytes, and text again.
{ awk 'BEGIN { for (i = 0; i < 3000; i++) printf "entry %d of %d in a table\r\n", i % 61, i % 7 }'
  head -c 30000 /dev/urandom
  awk 'BEGIN { for (i = 0; i < 2000; i++) printf "line %d\n", i * 7919 % 1000 }'; } > "$msvc_work/lh5.orig"
(cd "$msvc_work" && jlha a2o5q lh5.lzh lh5.orig >/dev/null) || fail "jlha could not make the -lh5- archive"
# LZH.dll is found next to the program; the data in the working directory.
(cd "$msvc_work" && run_windows "$build/msvc_host.exe") || fail "the Microsoft-ABI test host failed against LZH.dll"

# ---- lzh.exe against the Linux peers ----
run_lzh() { run_windows "$exe" "$@"; }

work=$scratch/work
mkdir -p "$work/src/sub/deeper"
corpus=$root/../shared/corpus
if [ -d "$corpus" ]; then
  cp "$corpus/alice29.txt" "$corpus/fireworks.jpeg" "$work/src/" 2>/dev/null || true
fi
# Bytes a text-mode stream would change: CR LF, lone LF, Ctrl-Z, NUL.
printf 'one\r\ntwo\nthree\r\n\032after ctrl-z\000nul\r' > "$work/src/sub/text-mode-traps.bin"
head -c 200000 /dev/urandom > "$work/src/sub/random.bin"
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "row %d of a repetitive table\r\n", i % 97 }' \
  > "$work/src/sub/deeper/table.txt"
: > "$work/src/sub/empty"
# Names beyond ASCII: lzh.exe must store them as the Linux tools write them (UTF-8).
mkdir -p "$work/src/ünïcödé/日本語"
echo "named in UTF-8" > "$work/src/ünïcödé/日本語/名前.txt"

step "lzh.exe a, checked by lhasa, bsdtar and 7zz"
for level in 0 1 2; do
  archive=$work/level$level.lzh
  (cd "$work" && run_lzh a -q -$level "level$level.lzh" src) || fail "lzh.exe a -$level failed"
  lhasa t "$archive" >/dev/null || fail "lhasa t rejects the level $level archive of lzh.exe"
  7zz t "$archive" >/dev/null || fail "7zz t rejects the level $level archive of lzh.exe"
  for peer in lhasa bsdtar 7zz; do
    out=$work/by-$peer-$level
    mkdir -p "$out"
    case $peer in
      lhasa) (cd "$out" && lhasa xq "$archive") ;;
      bsdtar) bsdtar -xf "$archive" -C "$out" ;;
      7zz) 7zz x -y -o"$out" "$archive" >/dev/null ;;
    esac || fail "$peer cannot extract the level $level archive of lzh.exe"
    diff -r "$work/src" "$out/src" >/dev/null || fail "$peer extracts the level $level archive of lzh.exe differently"
  done
  echo "level $level: lhasa, bsdtar and 7zz extract it byte-identical"
done
# The default above is the tool's own -lh5-; -o6 is the plug-in's stream, from LZH.dll.
(cd "$work" && run_lzh a -q -o6 "plugin.lzh" src) || fail "lzh.exe a -o6 failed"
lhasa t "$work/plugin.lzh" >/dev/null || fail "lhasa t rejects the -o6 archive of lzh.exe"
7zz t "$work/plugin.lzh" >/dev/null || fail "7zz t rejects the -o6 archive of lzh.exe"
mkdir -p "$work/by-bsdtar-o6"
bsdtar -xf "$work/plugin.lzh" -C "$work/by-bsdtar-o6" || fail "bsdtar cannot extract the -o6 archive of lzh.exe"
diff -r "$work/src" "$work/by-bsdtar-o6/src" >/dev/null || fail "bsdtar extracts the -o6 archive of lzh.exe differently"
echo "-o6: lhasa and 7zz test it, bsdtar extracts it byte-identical"

step "lzh.exe t and x of its own and of a jlha archive"
run_lzh t "$work/level2.lzh" >/dev/null || fail "lzh.exe t rejects its own archive"
run_lzh x "$work/level2.lzh" -C "$work/by-lzh/目的地" >/dev/null || fail "lzh.exe x of its own archive failed"
diff -r "$work/src" "$work/by-lzh/目的地/src" >/dev/null || fail "lzh.exe extracts its own archive differently"
(cd "$work" && run_lzh a -q "アーカイブ.lzh" src && run_lzh a -q "アーカイブ.lzh" src) ||
  fail "lzh.exe a cannot create and then update an archive with a UTF-8 name"
lhasa t "$work/アーカイブ.lzh" >/dev/null || fail "lhasa t rejects the archive lzh.exe updated"
for method in 5 6 7; do
  # jlha rewrites names beyond ASCII in its own charset: only the ASCII part of the tree.
  (cd "$work/src" && jlha a2o${method}q "$work/jlha$method.lzh" sub $(ls | grep -v -x -e sub -e 'ünïcödé') >/dev/null) ||
    fail "jlha could not make the -lh$method- archive"
  out=$work/jlha-by-lzh$method
  run_lzh x "$work/jlha$method.lzh" -C "$out" >/dev/null || fail "lzh.exe x of a jlha -lh$method- archive failed"
  for f in $(cd "$work/src" && find . -path ./ünïcödé -prune -o -type f -print); do
    cmp -s "$work/src/$f" "$out/$f" || fail "lzh.exe extracts $f of the jlha -lh$method- archive differently"
  done
done
echo "jlha -lh5-, -lh6-, -lh7- archives extracted byte-identical"

step "lzh.exe x writes nothing through a link in the destination"
# Wine shows a Linux symbolic link as a reparse point, as Windows shows its own links.
mkdir -p "$work/linked/link" "$work/outside" "$work/linkdest"
echo planted > "$work/linked/link/planted.txt"
(cd "$work/linked" && run_lzh a -q "$work/linked.lzh" link) || fail "lzh.exe a of the link tree failed"
ln -s "$work/outside" "$work/linkdest/link"
# A refusal is exit status 1 with the reason; a crash or an abort is no refusal.
status=0
run_lzh x "$work/linked.lzh" -C "$work/linkdest" >/dev/null 2>"$work/linked.err" || status=$?
[ "$status" -ne 0 ] || fail "lzh.exe x reported success for a member behind a link"
if [ "$status" -ne 1 ] || ! grep -q 'refused' "$work/linked.err"; then
  cat "$work/linked.err" >&2
  fail "lzh.exe x did not refuse the member behind a link with status 1 and a reason"
fi
[ -z "$(ls -A "$work/outside")" ] || fail "lzh.exe x wrote through a link in the destination"
echo "refused, nothing written outside"

step "lzh.exe --version: the version resource of the DLL it loads"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
said=$(run_lzh --version | tr -d '\r')
# Wine shows the Linux root as drive Z:.
expected=$(printf 'lzh %s\nplug-in: Z:%s (version %s)' "$version" "$(tr / '\\' <<<"$(dirname "$exe")/LZH.dll")" "$version")
[ "$said" = "$expected" ] || fail "lzh.exe --version says '$said', expected '$expected'"
echo "$said" | tail -1

step "lzh.exe a and x: MS-DOS attributes, the Windows OS id and time stamps"
attrs=$work/attributes
mkdir -p "$attrs/src"
for name in readonly hidden system plain; do echo "$name" > "$attrs/src/$name.txt"; done
# An odd second and an access time of their own: only the Windows time stamps (0x41) hold them
# at level 1, whose base header has the MS-DOS time.
touch -m -d @1600000001 "$attrs/src/plain.txt"
(cd "$attrs" && run_windows attrib +r 'src\readonly.txt' && run_windows attrib +h 'src\hidden.txt' &&
  run_windows attrib +s 'src\system.txt') >/dev/null || fail "attrib could not set the attributes of the sources"
# The read-only, hidden and system flags attrib shows for one file, in that order ("" for none).
shown_flags() {
  (cd "$attrs" && run_windows attrib "$1") | tr -d '\r' | sed 's/Z:.*//' | tr -cd 'RHS'
}
for level in 0 1 2; do
  archive=$attrs/attributes$level.lzh
  touch -a -d @1500000000 "$attrs/src/plain.txt"  # reading it may have moved the access time
  (cd "$attrs" && run_lzh a -q -$level "attributes$level.lzh" src) || fail "lzh.exe a -$level of the attribute tree failed"
  listing=$(run_lzh v "$archive") || fail "lzh.exe v of its level $level archive failed"
  for expected in "MS-DOS attribute 0x21" "MS-DOS attribute 0x22" "MS-DOS attribute 0x24"; do
    grep -q "$expected" <<<"$listing" || fail "lzh.exe a -$level stored no member with $expected: $listing"
  done
  if [ "$level" != 0 ]; then
    grep -q "level $level, Windows NT" <<<"$listing" || fail "lzh.exe a -$level did not write the Windows OS id: $listing"
    lhasa v "$archive" | grep -q 'WinNT' || fail "lhasa does not see the Windows OS id at level $level"
    7zz l -slt "$archive" | grep -q 'Host OS = Windows NT' || fail "7zz does not see the Windows OS id at level $level"
  fi
  lhasa t "$archive" >/dev/null || fail "lhasa t rejects the level $level attribute archive"
  bsdtar -tf "$archive" >/dev/null || fail "bsdtar rejects the level $level attribute archive"
  jlha v "$archive" >/dev/null || fail "jlha rejects the level $level attribute archive"
  7zz t "$archive" >/dev/null || fail "7zz t rejects the level $level attribute archive"
  out=out$level
  (cd "$attrs" && run_lzh x -q "attributes$level.lzh" -C "$out") || fail "lzh.exe x of the level $level attribute archive failed"
  for pair in readonly:R hidden:H system:S plain:; do
    name=${pair%%:*} flags=${pair#*:}
    got=$(shown_flags "$out\\src\\$name.txt")
    [ "$got" = "$flags" ] || fail "lzh.exe x of level $level gave $name.txt the flags '$got' instead of '$flags'"
  done
done
# -f replaces files extracted before, the read-only one too, and gives them their flags again.
(cd "$attrs" && run_lzh x -q -f attributes2.lzh -C out0) || fail "lzh.exe x -f over the read-only file failed"
[ "$(shown_flags 'out0\src\readonly.txt')" = R ] || fail "lzh.exe x -f lost the read-only flag"
mkdir -p "$attrs/by-bsdtar"
bsdtar -xf "$attrs/attributes1.lzh" -C "$attrs/by-bsdtar" || fail "bsdtar cannot extract the level 1 attribute archive"
[ "$(stat -c '%Y %X' "$attrs/by-bsdtar/src/plain.txt")" = "1600000001 1500000000" ] ||
  fail "the Windows time stamps of level 1 do not hold the file's times: $(stat -c '%Y %X' "$attrs/by-bsdtar/src/plain.txt")"
echo "attributes, OS id and time stamps stored and read back; lhasa, bsdtar, jlha and 7zz read them"

step "lzh.exe compress and decompress: binary standard input and output"
traps=$work/src/sub/text-mode-traps.bin
for f in "$traps" "$work/src/sub/deeper/table.txt"; do
  size=$(stat -c %s "$f")
  run_lzh compress -q < "$f" > "$work/stream.raw" || fail "lzh.exe compress failed on $(basename "$f")"
  for method in 6 7; do
    run_lzh decompress --method $method --size "$size" < "$work/stream.raw" > "$work/stream.out" ||
      fail "lzh.exe decompress failed on $(basename "$f")"
    cmp -s "$f" "$work/stream.out" || fail "raw stream round trip of $(basename "$f") changed bytes (method $method)"
  done
done
echo "raw streams round-trip byte-exact"

step "lzh.exe p and the archive from standard input: binary standard output and input"
run_lzh p "$work/level2.lzh" src/sub/text-mode-traps.bin > "$work/printed.bin" ||
  fail "lzh.exe p failed"
cmp -s "$traps" "$work/printed.bin" || fail "lzh.exe p changed bytes of text-mode-traps.bin"
run_lzh t - < "$work/level2.lzh" >/dev/null || fail "lzh.exe t - rejects its own archive on standard input"
cat "$work/level2.lzh" | run_lzh xqw="$work/from-stdin" - 'src/sub/*' ||
  fail "lzh.exe x - of a piped archive failed"
diff -r "$work/src/sub" "$work/from-stdin/src/sub" >/dev/null ||
  fail "lzh.exe x - extracts a piped archive differently"
echo "printed and piped byte-exact"

echo "=== windows: all checks passed"
