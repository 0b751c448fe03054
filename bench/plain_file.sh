#!/usr/bin/env bash
# termdemo with standard input from a file of 200,000 non-matching lines and a final "0",
# output to /dev/null: system calls and time per menu pass.
# Usage: bench/plain_file.sh [path/to/termdemo]
set -euo pipefail
bin=$(realpath "${1:-build/app/termdemo}")
input=$(mktemp)
trap 'rm -f "$input" "$input.strace"' EXIT
python3 -c "import sys; sys.stdout.write('x\n' * 200000 + '0\n')" > "$input"
strace -c -e trace=read,write -o "$input.strace" "$bin" < "$input" > /dev/null
awk '$NF == "read" || $NF == "write" { printf "%s calls: %s\n", $NF, $(NF-1) }' "$input.strace"
start=$(date +%s.%N)
"$bin" < "$input" > /dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f s in all, %.2f us per pass\n", e - s, (e - s) * 1e6 / 200001 }'
