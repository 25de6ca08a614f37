#!/usr/bin/env bash
# Times the lzh tool against the LHA tools Debian packages with hyperfine, every tool of a
# workload in one hyperfine run so that the ratios hold on a noisy machine, and prints per
# workload a table: each command's mean time, its spread, its peak memory (maximum resident
# set of the whole process, from one extra run) and how many times faster lzh is.
#
# Workloads, on each single large file of the shared corpus, on a very repetitive generated file
# (bench/make-records.sh: 33 MB of structure-data records) and on the corpus as one directory
# tree (all its files, one member each):
#   - creating an archive: `lzh a` (default workers, and -j 1; the default -o5, the tool's own
#     -lh5-, then the plug-in's -lh6- stream, -o6, and the tool's -o7 at the default level and
#     -o7 --best) against `jlha a` -lh5-,
#     -lh6-, -lh7-; the ratios are against jlha -lh5- and jlha -lh7-; archive sizes follow;
#   - testing a jlha-made archive: `lzh t` (default workers, and -j 1) against `bsdtar -xOf`,
#     `7zz t` and `lhasa t`; the ratio is against the fastest peer;
#   - extracting it: `lzh x` (default workers, and -j 1) against `bsdtar -xf`, `7zz x` and
#     `lhasa x`, each into an empty directory; the ratio is against the fastest peer.
#
# usage: bench/compare.sh [BUILD_DIR]
#   BUILD_DIR defaults to build-bench (configured as a Release build when it has no lzh yet).
#   FILES="dickens mr ooffice"  the single large corpus files (FILES= for none)
#   RECORDS=1                   also the generated repetitive file (0: not)
#   TREE=1                      also the corpus as one directory tree (0: not)
#   METHODS="5"                 jlha methods of the archives `lzh t` and `lzh x` read (5, 6, 7)
#   WORKERS=""                  -j for the parallel lzh runs (empty: lzh's default, one per core)
#   RUNS=10                     hyperfine runs per command
#   LZH_CORPUS_DIR              the corpus (default ../shared/corpus beside the repository,
#                               else /work/shared/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build=${1:-build-bench}
files=(${FILES-dickens mr ooffice})
records=${RECORDS:-1}
tree=${TREE:-1}
methods=(${METHODS:-5})
runs=${RUNS:-10}
corpus=${LZH_CORPUS_DIR:-}
if [ -z "$corpus" ]; then
  for candidate in "$repo/../shared/corpus" /work/shared/corpus; do
    if [ -e "$candidate/dickens" ]; then corpus=$candidate; break; fi
  done
fi
[ -n "$corpus" ] || { echo "compare.sh: no corpus found; set LZH_CORPUS_DIR" >&2; exit 1; }
corpus=$(realpath "$corpus")

for tool in hyperfine jlha lhasa 7zz bsdtar /usr/bin/time awk; do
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
jobs=""
[ -n "${WORKERS:-}" ] && jobs="-j $WORKERS"
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/create" "$work/peer" "$work/out"

size() { stat -c %s "$1"; }
# Peak resident set in kB of one run of a shell command line.
peak_kb() { /usr/bin/time -f %M sh -c "$1" 2>&1 >/dev/null | tail -n 1; }

# compare TITLE PREPARE REFERENCE NAME COMMAND [NAME COMMAND]...
#   Runs the commands in one hyperfine run (PREPARE before each timing run) and prints the
#   table. REFERENCE: "first-peer" compares lzh with the first command not starting with lzh,
#   "fastest-peer" with the fastest of them.
compare() {
  local title=$1 prepare=$2 reference=$3
  shift 3
  local names=() commands=() args=()
  while [ $# -gt 0 ]; do
    names+=("$1")
    commands+=("$2")
    args+=(-n "$1" "$2")
    shift 2
  done
  echo
  echo "=== $title"
  if ! hyperfine --style none --warmup 1 --runs "$runs" --prepare "$prepare" \
    --export-csv "$work/times.csv" "${args[@]}" >/dev/null 2>"$work/hyperfine.err"; then
    cat "$work/hyperfine.err" >&2
    exit 1
  fi
  if grep -q "outliers" "$work/hyperfine.err"; then echo "  (hyperfine saw statistical outliers: the machine is busy)"; fi
  : >"$work/peaks"
  for i in "${!commands[@]}"; do
    sh -c "$prepare"
    echo "$(peak_kb "${commands[$i]}")" >>"$work/peaks"
  done
  # times.csv: command,mean,stddev,median,user,system,min,max (seconds), in the given order.
  tail -n +2 "$work/times.csv" | paste -d, - "$work/peaks" |
    awk -F, -v reference="$reference" '
      { name[NR] = $1; mean[NR] = $2; sd[NR] = $3; peak[NR] = $NF }
      END {
        ref = 0
        for (i = 1; i <= NR; i++) {
          if (name[i] ~ /^lzh /) continue
          if (ref == 0 || (reference == "fastest-peer" && mean[i] < mean[ref])) ref = i
          if (reference == "first-peer" && ref != 0) break
        }
        # A second reference for the create tables: jlha -lh7-, which -o7 is measured against.
        second = 0
        for (i = 1; i <= NR; i++) if (name[i] == "jlha a -lh7-") second = i
        header = sprintf("  %-24s %10s %9s %10s %s", "command", "mean ms", "+- ms", "peak kB", "faster than " name[ref])
        if (second != 0) header = header "   than " name[second]
        print header
        for (i = 1; i <= NR; i++) {
          line = sprintf("  %-24s %10.1f %9.1f %10d %7.2fx", name[i], mean[i] * 1000, sd[i] * 1000, peak[i], mean[ref] / mean[i])
          if (second != 0) line = line sprintf("   %7.2fx", mean[second] / mean[i])
          print line
        }
      }'
}

# workload NAME SOURCE...: SOURCE names relative to the corpus' parent or the corpus itself.
workload() {
  local label=$1 from=$2
  shift 2
  local sources="$*"
  local original
  original=$(cd "$from" && du -cb $sources | tail -n 1 | cut -f 1)

  compare "$label ($original bytes): creating an archive (lzh workers: ${WORKERS:-$cores})" \
    "rm -f $work/create/*.lzh" first-peer \
    "lzh a" "cd $from && $lzh a -q $jobs $work/create/lzh.lzh $sources" \
    "lzh a -j 1" "cd $from && $lzh a -q -j 1 $work/create/lzh1.lzh $sources" \
    "lzh a -o6" "cd $from && $lzh a -q -o6 $jobs $work/create/o6.lzh $sources" \
    "lzh a -o7" "cd $from && $lzh a -q -o7 $jobs $work/create/o7.lzh $sources" \
    "lzh a -o7 --best" "cd $from && $lzh a -q -o7 --best $jobs $work/create/o7best.lzh $sources" \
    "jlha a -lh5-" "cd $from && jlha a2o5q $work/create/jlha5.lzh $sources" \
    "jlha a -lh6-" "cd $from && jlha a2o6q $work/create/jlha6.lzh $sources" \
    "jlha a -lh7-" "cd $from && jlha a2o7q $work/create/jlha7.lzh $sources"

  rm -f "$work/create/"*.lzh
  (cd "$from" && "$lzh" a -q $jobs "$work/create/lzh.lzh" $sources)
  (cd "$from" && "$lzh" a -q -o6 $jobs "$work/create/o6.lzh" $sources)
  (cd "$from" && "$lzh" a -q -o7 $jobs "$work/create/o7.lzh" $sources)
  (cd "$from" && "$lzh" a -q -o7 --best $jobs "$work/create/o7best.lzh" $sources)
  for m in 5 6 7; do (cd "$from" && jlha a2o${m}q "$work/create/jlha$m.lzh" $sources >/dev/null); done
  echo "  archive sizes:"
  for a in lzh o6 o7 o7best jlha5 jlha6 jlha7; do
    awk -v name="$a" -v s="$(size "$work/create/$a.lzh")" -v o="$original" \
      -v j="$(size "$work/create/jlha5.lzh")" -v k="$(size "$work/create/jlha7.lzh")" \
      'BEGIN { printf "    %-6s %10d bytes  %5.1f%% of the original  %5.3f x jlha -lh5-  %5.3f x jlha -lh7-\n", name, s, s * 100 / o, s / j, s / k }'
  done

  for m in "${methods[@]}"; do
    local archive="$work/peer/${label// /-}-lh$m.lzh"
    rm -f "$archive"
    (cd "$from" && jlha a2o${m}q "$archive" $sources >/dev/null)
    local members
    members=$("$lzh" l "$archive" | tail -n 1 | grep -o '[0-9]* members*' || true)
    compare "$label: testing a jlha-made -lh$m- archive ($members, $(size "$archive") bytes)" \
      "true" fastest-peer \
      "lzh t" "$lzh t -q $jobs $archive" \
      "lzh t -j 1" "$lzh t -q -j 1 $archive" \
      "bsdtar -xOf" "bsdtar -xOf $archive >/dev/null" \
      "7zz t" "7zz t $archive >/dev/null" \
      "lhasa t" "lhasa t $archive >/dev/null"
    compare "$label: extracting the jlha-made -lh$m- archive" \
      "rm -rf $work/out && mkdir $work/out" fastest-peer \
      "lzh x" "$lzh x -q $jobs -C $work/out $archive" \
      "lzh x -j 1" "$lzh x -q -j 1 -C $work/out $archive" \
      "bsdtar -xf" "bsdtar -xf $archive -C $work/out" \
      "7zz x" "7zz x -y -o$work/out $archive >/dev/null" \
      "lhasa x" "cd $work/out && lhasa xq $archive"
  done
}

for f in "${files[@]}"; do
  workload "$f" "$corpus" "$f"
done
if [ "$records" = 1 ]; then
  mkdir "$work/generated"
  bench/make-records.sh >"$work/generated/records"
  workload "records" "$work/generated" records
fi
if [ "$tree" = 1 ]; then
  workload "the corpus tree" "$(dirname "$corpus")" "$(basename "$corpus")"
fi
