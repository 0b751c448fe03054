#!/usr/bin/env bash
# Bytes and write calls that reach the terminal for option 1's deletion and for option 7
# as a whole (80x25), and for one scroll of the 21 by 11 window (80x24, where that window
# stays in force: the 21st character typed on its bottom row wraps and scrolls it), from
# termdemo under strace in a tmux pane.
# Usage: bench/window_bytes.sh [path/to/termdemo]
set -euo pipefail
bin=$(realpath "${1:-build/app/termdemo}")

# Runs termdemo in a pane of $1 by $2, types the tmux send-keys words of $3 one by one,
# then 0 and Enter, and prints the byte count of every write to descriptor 1, one per line.
writes() {
  local log session
  log=$(mktemp)
  session=window-bytes-$$-$1x$2
  tmux new-session -d -s "$session" -x "$1" -y "$2" \
    "strace -o $log -e trace=write -e signal=none $bin; sleep 5"
  sleep 1
  for keys in $3 0 Enter; do
    tmux send-keys -t "$session" "$keys"
    sleep 0.2
  done
  sleep 0.3
  tmux kill-session -t "$session" 2>/dev/null || true
  grep -E '^write\(1,' "$log" | sed -E 's/.*= ([0-9]+)$/\1/'
  rm -f "$log"
}

# Writes: question, first menu, echo of "1", the lines up to the key, then the key's update:
# the deletion and the next menu.
writes 80 25 "1 Enter k" | awk '
  NR == 5 { printf "option 1 after the key (row deleted, next menu): 1 write, %d bytes\n", $1 }'
# Writes: question, first menu, echo of "7", then the three updates of option 7.
writes 80 25 "7 Enter a b" | awk '
  NR == 4 { first = $1 } NR == 5 { second = $1 } NR == 6 { third = $1 }
  END {
    printf "option 7 on 80x25: 3 writes, %d bytes (to the first prompt %d, clear and second prompt %d, back to 80x25 with the next menu %d)\n", first + second + third, first, second, third
  }'
# After option 7 on 80x24: 20 characters fill the bottom row's echo, the 21st scrolls;
# then Enter (the next menu), the echo of "0" and its line end.
fill=$(printf 'a %.0s' $(seq 20))
writes 80 24 "7 Enter a b $fill x Enter" | awk '
  { bytes[NR] = $1 }
  END { printf "one scroll of the 21x11 window: 1 write, %d bytes\n", bytes[NR - 3] }'
