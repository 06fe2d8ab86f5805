#!/usr/bin/env bash
# Fails when code that uses the 256- or 512-bit registers calls a function
# built for plain SSE2 (legacy-encoded xmm instructions): the switch between
# the two encodings with the wide registers' upper halves in use costs more
# than the pixels of a row's end. Usage: WideCodeCalls.sh LIBRARY_OR_EXECUTABLE
set -euo pipefail
objdump -d --no-show-raw-insn -C "$1" | awk '
  /^[0-9a-f]+ <.*>:$/ {
    fn = substr($0, index($0, "<") + 1); sub(/>:$/, "", fn); next
  }
  fn == "" { next }
  / %[yz]mm[0-9]/ { wide[fn] = 1 }
  # A legacy-encoded SSE instruction: an xmm operand and no VEX or EVEX "v" prefix.
  /%xmm[0-9]/ { split($0, part, "\t"); op = part[2]; sub(/ .*/, "", op); if (op !~ /^v/) narrow[fn] = 1 }
  /\tcall / && /</ {
    callee = substr($0, index($0, "<") + 1); sub(/>$/, "", callee); sub(/\+0x[0-9a-f]+$/, "", callee)
    calls[fn, ++count[fn]] = callee
  }
  END {
    bad = 0
    for (f in wide)
      for (i = 1; i <= count[f]; ++i) {
        c = calls[f, i]
        if (c in narrow && !(c in wide)) { print f " calls SSE2 code: " c; bad = 1 }
      }
    exit bad
  }'
