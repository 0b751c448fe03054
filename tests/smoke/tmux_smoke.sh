#!/usr/bin/env bash
# termdemo in a real terminal: an 80 by 25 tmux pane on a private tmux server. Types choices
# with send-keys, reads the screen with capture-pane (-e for the colours), and checks the
# menu, the colours option 5 leaves, the pane resized smaller (the menu cut at its edge, not
# wrapped) and back, option 7's window, option 9 with a UTF-8 letter, the exit with "0",
# and that the pane's terminal settings are the same after the program as before it.
# Usage: tests/smoke/tmux_smoke.sh path/to/termdemo
set -uo pipefail

program=$(realpath "${1:?usage: $0 path/to/termdemo}")
patience=${SMOKE_TIMEOUT:-60}  # seconds for each screen to appear; generous for loaded machines

work=$(mktemp -d)
# A server of our own on a socket inside the work directory, so nothing else shares it and
# nothing of it is left behind.
tmux_() { tmux -S "$work/socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
unset TMUX

detail=""  # what the last check saw, for the failure message
fail() {
  echo "FAIL: $*"
  [ -z "$detail" ] || echo "$detail"
  echo "--- pane:"
  tmux_ capture-pane -p -t smoke 2>/dev/null
  exit 1
}

# The pane records the settings of its terminal around the program, and its status.
cat >"$work/pane.sh" <<EOF
stty -g >"$work/before"; stty -a >"$work/before.txt"
"$program"
echo \$? >"$work/status"
stty -g >"$work/after"; stty -a >"$work/after.txt"
# Keeps the pane, and what termdemo left on it, until the server is killed.
exec sleep 3600
EOF
cat >"$work/tmux.conf" <<'EOF'
set -g default-terminal screen
set -g default-shell /bin/sh
set -g history-limit 0
EOF

screen=""
# Polls the pane until the named check, run on $screen, holds.
wait_for() {
  detail=""
  local what=$1 deadline=$((SECONDS + patience))
  shift
  while :; do
    screen=$(tmux_ capture-pane -p -t smoke)
    "$@" && return 0
    ((SECONDS < deadline)) || fail "timed out after ${patience}s waiting for $what"
    sleep 0.1
  done
}

row() { sed -n "${1}p" <<<"$screen"; }
row_is() { [ "$(row "$1")" = "$2" ]; }
pad29() { printf '%-29.29s%s' "$1" "$2"; }  # columns 1 to 29, then the window's text

# The menu lines the other tests expect, from their one list.
mapfile -t menu < <(sed -n 's/^MENU_LINE("\(.*\)")$/\1/p' "$(dirname "$0")/../support/menu_lines.def")
[ ${#menu[@]} -gt 0 ] || fail "no menu lines in tests/support/menu_lines.def"
prompt_row=$((${#menu[@]} + 1))
# The menu lines, then the prompt row and every row below empty; with a width, each line
# cut there.
at_menu() {
  local i width=${1:-80}
  for i in "${!menu[@]}"; do row_is $((i + 1)) "${menu[$i]:0:$width}" || return 1; done
  [ -z "$(sed -n "$prompt_row,25p" <<<"$screen" | tr -d ' \n')" ]
}
# Rows 1 to n hold the whole menu lines.
menu_rows_to() {
  local i
  for ((i = 0; i < $1; i++)); do row_is $((i + 1)) "${menu[$i]}" || return 1; done
}
cursor_at() { [ "$(tmux_ display -p -t smoke '#{cursor_x},#{cursor_y}')" = "$1" ]; }

# Bold, foreground and background of every non-blank character of the menu rows, from the
# SGR sequences in capture-pane -e, one "bold;fg;bg" per distinct style ("-" for default).
menu_styles() {
  tmux_ capture-pane -p -e -t smoke | head -n "${#menu[@]}" | awk '
    BEGIN { bold = 0; fg = "-"; bg = "-" }
    {
      line = $0
      while (length(line) > 0) {
        if (substr(line, 1, 2) == "\033[") {
          end = index(line, "m")
          n = split(substr(line, 3, end - 3), p, ";")
          if (n == 0) { n = 1; p[1] = 0 }
          for (i = 1; i <= n; i++) {
            v = p[i] + 0
            if (v == 0) { bold = 0; fg = "-"; bg = "-" }
            else if (v == 1) bold = 1
            else if (v == 22) bold = 0
            else if (v >= 30 && v <= 37) fg = v - 30
            else if (v == 39) fg = "-"
            else if (v >= 40 && v <= 47) bg = v - 40
            else if (v == 49) bg = "-"
            else if (v >= 90 && v <= 97) { fg = v - 90; bold = 1 }
          }
          line = substr(line, end + 1)
          continue
        }
        c = substr(line, 1, 1)
        line = substr(line, 2)
        if (c != " ") seen[bold ";" fg ";" bg] = 1
      }
    }
    END { for (s in seen) print s }' | sort | paste -sd ' '
}

tmux_ -f "$work/tmux.conf" new-session -d -s smoke -x 80 -y 25 "sh $work/pane.sh" ||
  fail "tmux could not start a session"
size=$(tmux_ display -p -t smoke '#{pane_width}x#{pane_height}')
[ "$size" = "80x25" ] || fail "the pane is $size, not 80x25"

wait_for "the first menu" at_menu
wait_for "the cursor at the prompt" cursor_at "0,$((prompt_row - 1))"
styles=$(menu_styles)
[ "$styles" = "0;-;-" ] || fail "the first menu should be in the default colours, has: $styles"

# Option 5 leaves Light Blue (bold blue) in force: the next menu is drawn in it.
tmux_ send-keys -t smoke -l 5
tmux_ send-keys -t smoke Enter
menu_in_light_blue() {
  styles=$(menu_styles)
  detail="menu styles (bold;fg;bg): $styles, want 1;4;-"
  at_menu && [ "$styles" = "1;4;-" ]
}
wait_for "the menu after option 5 in bold blue" menu_in_light_blue

# Resized to 60 by 20 the program keeps its 80 by 25 screen: drawn again, cut at the pane's
# edge (a line the pane wrapped itself would push every row below it down), in the colours
# it had, the cursor still at the prompt.
tmux_ resize-window -t smoke -x 60 -y 20
menu_cut_at_60() {
  styles=$(menu_styles)
  detail="menu styles (bold;fg;bg): $styles, want 1;4;-"
  at_menu 60 && [ "$(tmux_ display -p -t smoke '#{pane_width}x#{pane_height}')" = 60x20 ] &&
    cursor_at "0,$((prompt_row - 1))" && [ "$styles" = "1;4;-" ]
}
wait_for "the menu cut at 60 by 20" menu_cut_at_60

# Option 7: the long text wrapped inside columns 30 to 50 from row 10, then the window
# cleared alone, then the whole screen back.
tmux_ send-keys -t smoke -l 7
tmux_ send-keys -t smoke Enter
window_text() {
  row_is 10 "$(pad29 "${menu[9]}" "We are now writing in")" &&
    row_is 11 "$(pad29 7 " this small window we")" &&
    row_is 12 "$(pad29 "Creating a window from 30,10" " just created, we can")" &&
    row_is 13 "$(pad29 "" "'t get outside it whe")" &&
    row_is 14 "$(pad29 "" "n writing long lines")" &&
    row_is 15 "$(pad29 "" "like this one")" &&
    row_is 16 "$(pad29 "" "Press any key to clea")" &&
    row_is 17 "$(pad29 "" "r the window")" &&
    cursor_at "41,16"
}
wait_for "option 7's text in its window" window_text
tmux_ send-keys -t smoke -l x
window_cleared() {
  row_is 10 "$(pad29 "${menu[9]}" "The window is cleared")" &&
    row_is 11 "$(pad29 7 ", press any key to re")" &&
    row_is 12 "$(pad29 "Creating a window from 30,10" "store to fullscreen")" &&
    row_is 13 "" && row_is 9 "${menu[8]}" && cursor_at "48,11"
}
wait_for "option 7's cleared window" window_cleared
# Back to 80 by 25 in option 7's wait: every cell again, the menu lines whole.
tmux_ resize-window -t smoke -x 80 -y 25
whole_again() { window_cleared && menu_rows_to 9; }
wait_for "option 7's screen whole at 80 by 25" whole_again
tmux_ send-keys -t smoke -l y
wait_for "the menu after option 7" at_menu

# Option 9 with a UTF-8 letter: ReadKey takes its first byte, the line read echoes the
# second; a byte shown alone shows as '?', each in its own cell.
tmux_ send-keys -t smoke -l 9
tmux_ send-keys -t smoke Enter
tmux_ send-keys -t smoke -l "$(printf '\303\251')"
letter_bytes() {
  row_is $((prompt_row + 1)) "Press key" && row_is $((prompt_row + 2)) "ReadKey: ?" &&
    row_is $((prompt_row + 3)) "?" && cursor_at "1,$((prompt_row + 2))"
}
wait_for "option 9's two bytes of a UTF-8 letter" letter_bytes
tmux_ send-keys -t smoke Enter
wait_for "the menu after option 9" at_menu

# "0" ends the program with status 0, the cursor below the echoed choice.
tmux_ send-keys -t smoke -l 0
tmux_ send-keys -t smoke Enter
ended() { [ -s "$work/after" ]; }
wait_for "the program to end" ended
screen=$(tmux_ capture-pane -p -t smoke)
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), want 0"
row_is "$prompt_row" 0 || fail "row $prompt_row should hold the echoed 0"
if ! cmp -s "$work/before" "$work/after"; then
  diff "$work/before.txt" "$work/after.txt"
  fail "the pane's terminal settings differ after termdemo"
fi
echo "tmux smoke test passed"
