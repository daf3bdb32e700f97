#!/bin/sh
# Instructions that one audio block costs: runs the callback benchmark under callgrind, collecting
# inside MetronomeEngine::process_block only, and divides by the number of calls.
# Usage: callgrind_per_block.sh <bench_metronome> [bpm/ticks-per-beat/beats ...]
set -eu
bench=$1
shift
[ $# -gt 0 ] || set -- 60/1/4 208/4/4 120/4/7
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for args in "$@"; do
    file="$out/callgrind.out"
    QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$file" \
        --toggle-collect='korvane::MetronomeEngine::process_block*' \
        "$bench" --benchmark_filter="BM_CallbackBlock/$args\$" --benchmark_min_time=0.05 \
        >/dev/null 2>&1
    python3 - "$file" "$args" <<'PY'
import re, sys
names, callee, calls, total = {}, None, 0, 0
for line in open(sys.argv[1]):
    m = re.match(r'(c?fn)=\((\d+)\)(?: (.*))?', line)
    if m:
        if m.group(3):
            names[m.group(2)] = m.group(3).strip()
        if m.group(1) == 'cfn':
            callee = names.get(m.group(2), '')
        continue
    if line.startswith('calls=') and callee and 'process_block' in callee:
        calls += int(line.split('=')[1].split()[0])
    elif line.startswith(('totals:', 'summary:')):
        total = int(line.split()[1])
print(f"{sys.argv[2]}: {total / calls:.0f} instructions per block ({calls} blocks)")
PY
done
