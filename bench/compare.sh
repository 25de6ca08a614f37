#!/usr/bin/env bash
# Times the lzh tool against the LHA tools Debian packages, on the large files of the shared
# corpus, with hyperfine (every tool of a comparison in one run, so the ratios hold on a noisy
# machine):
#   - creating an archive: `lzh a` against `jlha a` with -lh5-, -lh6- and -lh7-, with sizes;
#   - testing jlha-made archives: `lzh t` against `bsdtar -xOf`, `7zz t` and `lhasa t`;
#   - peak memory (maximum resident set) of the whole lzh process for both.
#
# usage: bench/compare.sh [BUILD_DIR]
#   BUILD_DIR defaults to build-bench (configured as a Release build when it has no lzh yet).
#   FILES="dickens mr ooffice"  the corpus files to use
#   METHODS="5"                 jlha methods of the archives `lzh t` is timed on (5, 6, 7)
#   RUNS=10                     hyperfine runs per command
#   LZH_CORPUS_DIR              the corpus (default ../shared/corpus beside the repository)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build=${1:-build-bench}
files=(${FILES:-dickens mr ooffice})
methods=(${METHODS:-5})
runs=${RUNS:-10}
corpus=$(realpath "${LZH_CORPUS_DIR:-$repo/../shared/corpus}")

for tool in hyperfine jlha lhasa 7zz bsdtar /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "compare.sh: $tool is missing (apt-get install hyperfine jlha-utils lhasa 7zip libarchive-tools time)" >&2
    exit 1
  fi
done

if [ ! -x "$build/tools/lzh" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLZH_BUILD_TESTS=OFF -DLZH_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j 4 --target lzh LZH >/dev/null
fi
lzh=$(realpath "$build/tools/lzh")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/create" "$work/peer"

size() { stat -c %s "$1"; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

for f in "${files[@]}"; do
  original=$(size "$corpus/$f")
  echo
  echo "=== $f ($original bytes): creating an archive"
  hyperfine --warmup 1 --runs "$runs" --prepare "rm -f $work/create/*.lzh" \
    -n "lzh a (-lh6-)" "cd $corpus && $lzh a -q $work/create/lzh.lzh $f" \
    -n "jlha a -lh5-" "cd $corpus && jlha a2o5q $work/create/jlha5.lzh $f" \
    -n "jlha a -lh6-" "cd $corpus && jlha a2o6q $work/create/jlha6.lzh $f" \
    -n "jlha a -lh7-" "cd $corpus && jlha a2o7q $work/create/jlha7.lzh $f"

  rm -f "$work/create/"*.lzh
  (cd "$corpus" && "$lzh" a -q "$work/create/lzh.lzh" "$f")
  for m in 5 6 7; do (cd "$corpus" && jlha a2o${m}q "$work/create/jlha$m.lzh" "$f" >/dev/null); done
  echo "archive sizes ($f):"
  for a in lzh jlha5 jlha6 jlha7; do
    s=$(size "$work/create/$a.lzh")
    awk -v name="$a" -v s="$s" -v o="$original" -v j="$(size "$work/create/jlha5.lzh")" \
      'BEGIN { printf "  %-6s %10d bytes  %5.1f%% of the original  %5.3f x jlha -lh5-\n", name, s, s * 100 / o, s / j }'
  done
  echo "peak memory of lzh a: $(cd "$corpus" && rm -f "$work/create/lzh.lzh" && peak_kb "$lzh" a -q "$work/create/lzh.lzh" "$f") kB"

  for m in "${methods[@]}"; do
    archive="$work/peer/$f-lh$m.lzh"
    (cd "$corpus" && jlha a2o${m}q "$archive" "$f" >/dev/null)
    echo
    echo "=== $f: testing a jlha-made -lh$m- archive ($(size "$archive") bytes)"
    hyperfine --warmup 1 --runs "$runs" \
      -n "lzh t" "$lzh t $archive" \
      -n "bsdtar -xOf" "bsdtar -xOf $archive" \
      -n "7zz t" "7zz t $archive" \
      -n "lhasa t" "lhasa t $archive"
    echo "peak memory of lzh t: $(peak_kb "$lzh" t "$archive") kB"
  done
done
