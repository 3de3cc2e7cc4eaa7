#!/usr/bin/env bash
# Line editing at a real terminal: types names with corrections (Left,
# Backspace, Home, End, Delete), completes them with Tab, recalls an earlier
# reply with Up, and checks what the log records.
# Usage: tmux_editing.sh path/to/velmar data-file report-file
set -u
velmar=$(realpath "$1")
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 0; }

dir=$(mktemp -d)
sock="$dir/tmux.sock"
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
cp "$2" "$dir/ca533.rwl"
cp "$3" "$dir/ca533_report.txt"

tmux -S "$sock" new-session -d -x 100 -y 60 -c "$dir" \
  "HOME='$dir' '$velmar'; echo \"exit=\$?\"; sleep 600"

screen() { tmux -S "$sock" capture-pane -p -J -S -300; }
# Waits (at most 20 s) until the screen shows the text at least N times.
wait_for() {
  local times=${2:-1}
  for _ in $(seq 1 200); do
    [ "$(screen | grep -cF -- "$1")" -ge "$times" ] && return 0
    sleep 0.1
  done
  echo "never saw: $1 ($times times)"; screen; exit 1
}
# Waits until a whole screen line reads so: the editor redraws the prompt
# over itself, never beside it.
wait_line() {
  for _ in $(seq 1 200); do
    screen | sed "s/ *$//" | grep -qxF -- "$1" && return 0
    sleep 0.1
  done
  echo "never saw the line: $1"; screen; exit 1
}
type() { tmux -S "$sock" send-keys -l -- "$1"; }
keys() { tmux -S "$sock" send-keys "$@"; }

wait_for "I for more info =>";               keys Enter
# "xca5", the x taken out, then Tab: "ca533" (two names fit), ".r" and Tab.
wait_for "Name of EXISTING INPUT file =>"
type "xca5"; keys Left Left Left BSpace End Tab
wait_line " ... Name of EXISTING INPUT file => ca533"
type ".r"; keys Tab
wait_line " ... Name of EXISTING INPUT file => ca533.rwl"; keys Enter
wait_for "correct?  <Y>/N =>";               keys Enter
wait_for "MERIDAX output file (Optional)"
type "ca533_r"; keys Tab
wait_line " ... Name of EXISTING INPUT file => ca533_report.txt"; keys Enter
# "el.cmpq": Backspace, Home and an s, End, a stray Z taken out again.
wait_for "Name  of  NEW  OUTPUT  file =>"
type "el.cmpq"; keys BSpace Home; type "s"; keys End; type "Z"; keys Left Delete
wait_line " ... Name  of  NEW  OUTPUT  file => sel.cmp"; keys Enter
wait_for "Option or <CR> to proceed =>";     type "T"; keys Enter
wait_for "Provide a target sample depth";    type "12"; keys Enter
# Up twice recalls "T", and at the target Up twice recalls "12", made "17".
wait_for "Option or <CR> to proceed =>" 2;   keys Up Up Enter
wait_for "Provide a target sample depth" 2;  keys Up Up BSpace; type "7"; keys Enter
wait_for "Option or <CR> to proceed =>" 3;   keys Enter
wait_for "None included automatically =>";   keys Enter
wait_for "None excluded automatically =>";   keys Enter
wait_for "exit=0"

fail=0
log="$dir/sel.LOG"
[ -f "$dir/sel.cmp" ] && [ -f "$log" ] || { echo "files missing"; ls -a "$dir"; exit 1; }
for line in "Original file of series:     ca533.rwl" \
            "New file of selected series: sel.cmp" \
            "MERIDAX output file:         ca533_report.txt" \
            "Target sample depth is                  17"; do
  grep -qF -- "$line" "$log" || { echo "the log lacks: $line"; fail=1; }
done
# No key's escape sequence reached a reply.
if LC_ALL=C grep -q $'\x1b' "$log"; then echo "escape bytes in the log"; fail=1; fi
if [ $fail -eq 0 ]; then echo "tmux editing passed"; else head -30 "$log"; screen; fi
exit $fail
