#!/usr/bin/env bash
# CPU time and wake-ups of termdemo while it waits 3 seconds at the menu prompt and inside
# ReadKey (option 9), in an 80x25 tmux pane.
# Usage: bench/idle_cpu.sh [path/to/termdemo]
set -euo pipefail
bin=$(realpath "${1:-build/app/termdemo}")
session=idle-cpu-$$
tmux new-session -d -s "$session" -x 80 -y 25 "$bin"
trap 'tmux kill-session -t "$session" 2>/dev/null || true' EXIT
sleep 1
pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
measure() {
  local cpu0 sw0 cpu1 sw1
  cpu0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sw0=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status")
  sleep 3
  cpu1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sw1=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status")
  echo "$1: $((cpu1 - cpu0)) clock ticks of CPU, $((sw1 - sw0)) wake-ups in 3 s"
}
measure "waiting at the menu prompt"
tmux send-keys -t "$session" 9 Enter
sleep 0.5
measure "waiting inside ReadKey"
