#!/usr/bin/env bash
# Counts the write calls and bytes that reach the terminal for the first screen and for one
# menu pass (a non-matching line and Enter until the next menu is drawn), by running
# termdemo under strace in an 80x25 tmux pane.
# Usage: bench/menu_writes.sh [path/to/termdemo]
set -euo pipefail
bin=$(realpath "${1:-build/app/termdemo}")
log=$(mktemp)
session=menu-writes-$$
tmux new-session -d -s "$session" -x 80 -y 25 \
  "strace -o $log -e trace=write -e signal=none $bin; sleep 5"
sleep 1
tmux send-keys -t "$session" x
sleep 0.3
tmux send-keys -t "$session" Enter
sleep 0.3
tmux send-keys -t "$session" 0 Enter
sleep 0.5
tmux kill-session -t "$session" 2>/dev/null || true
# Writes to descriptor 1, in order: the cursor question, the first menu, the echo of "x",
# the menu pass after Enter, the echo of "0" and its line end.
grep -E '^write\(1,' "$log" | sed -E 's/.*= ([0-9]+)$/\1/' | awk '
  { bytes[NR] = $1 }
  END {
    printf "first screen: %d writes, %d bytes (question %d + menu %d)\n", 2, bytes[1] + bytes[2], bytes[1], bytes[2]
    printf "echo of one key: 1 write, %d bytes\n", bytes[3]
    printf "menu pass after Enter: 1 write, %d bytes\n", bytes[4]
    printf "write calls in all: %d\n", NR
  }'
rm -f "$log"
