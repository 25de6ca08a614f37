#!/usr/bin/env bash
# Writes a very repetitive text of about SIZE bytes (default 33 MB) to standard output: records
# of a structure-data file, each a molecule with a few dozen atom and bond lines whose layout
# repeats from record to record and whose numbers vary. The same SIZE always gives the same
# bytes (a fixed linear congruential generator, exact in awk's doubles).
#
# usage: bench/make-records.sh [SIZE] > FILE
set -euo pipefail
size=${1:-33000000}
awk -v size="$size" '
  function next_random() { seed = (seed * 16807) % 2147483647; return seed }
  function pick(n) { return next_random() % n }
  function coordinate() { return (pick(4000) - 2000) / 1000 }
  BEGIN {
    seed = 20270102
    split("C C C C C C N O O S Cl F", elements, " ")
    written = 0
    for (record = 1; written < size; record++) {
      atoms = 8 + pick(30)
      bonds = atoms - 1 + pick(4)
      out = sprintf("  NSC %d\n  -OEChem-0101271200\n\n%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", 1000 + record, atoms, bonds)
      for (a = 1; a <= atoms; a++)
        out = out sprintf("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n",
                          coordinate(), coordinate(), 0, elements[1 + pick(12)])
      for (b = 1; b <= bonds; b++)
        out = out sprintf("%3d%3d%3d  0  0  0  0\n", 1 + pick(atoms), 1 + pick(atoms), 1 + pick(2))
      out = out "M  END\n> <NSC>\n" (1000 + record) "\n\n$$$$\n"
      if (written + length(out) > size) out = substr(out, 1, size - written)
      printf "%s", out
      written += length(out)
    }
  }'
