#!/usr/bin/env bash
# A whole run at a real terminal: types the replies into tmux as a user would
# and checks what the screen shows. Usage: tmux_session.sh path/to/velmar data-file
set -u
velmar=$(realpath "$1")
data=$2
command -v tmux >/dev/null || { echo "tmux not installed: skipped"; exit 0; }

dir=$(mktemp -d)
sock="$dir/tmux.sock"
trap 'tmux -S "$sock" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
cp "$data" "$dir/ca533.rwl"

tmux -S "$sock" new-session -d -x 100 -y 60 -c "$dir" \
  "HOME='$dir' '$velmar'; echo \"exit=\$?\"; sleep 600"

screen() { tmux -S "$sock" capture-pane -p -J -S -200; }
# Waits (at most 20 s) until the screen shows the text.
wait_for() {
  for _ in $(seq 1 200); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  echo "never saw: $1"; screen; exit 1
}
reply() { tmux -S "$sock" send-keys -l -- "$1"; tmux -S "$sock" send-keys Enter; }

wait_for "I for more info =>";             reply ""
wait_for "Name of EXISTING INPUT file =>"; reply "ca533.rwl"
wait_for "correct?  <Y>/N =>";             reply ""
wait_for "MERIDAX output file (Optional)"; reply ""
wait_for "Name  of  NEW  OUTPUT  file =>"; reply "sel.cmp"
wait_for "Option or <CR> to proceed =>";   reply ""
wait_for "None included automatically =>"; reply ""
wait_for "None excluded automatically =>"; reply ""
wait_for "exit=0"

out=$(screen)
fail=0
check() { grep -qF -- "$1" <<<"$out" || { echo "missing on screen: $1"; fail=1; }; }
check "P R O G R A M    V E L M A R"
check "   34 series in file"
check "Percent of series retained"
check "Sample depth picture: sel.LOG.svg"
check "See LOG file for info on run"
# The running counts overwrite one line: no line holds a bare count.
if grep -qE '^ +(5|10|15|20|25|30) series$' <<<"$out"; then echo "running count left its own line"; fail=1; fi
[ -f "$dir/sel.cmp" ] && [ -f "$dir/sel.LOG" ] && [ -f "$dir/sel.LOG.svg" ] || { echo "files missing"; fail=1; }
if [ $fail -eq 0 ]; then echo "tmux session passed"; else echo "$out"; fi
exit $fail
