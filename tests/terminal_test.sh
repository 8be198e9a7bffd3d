#!/usr/bin/env bash
# The simulator on a real terminal. tmux runs it in a detached session of its
# own (a server on a private socket, HOME a fresh folder), send-keys types as
# an operator would (letters, arrow keys, Tab, Ctrl-C, Ctrl-D) and
# capture-pane reads the screen back.
#
# Usage: tests/terminal_test.sh BINARY
# Exit status 0 when every case passes, 1 when one fails, 77 (skipped) when
# tmux is not installed. Every wait for the screen gives up after a few
# seconds, so nothing hangs; a standard input is not needed.
set -u

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 BINARY" >&2
  exit 2
fi
binary=$(realpath "$1")
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIPPED: tmux is not installed (scripts/install-deps --tests installs it)"
  exit 77
fi

work=$(mktemp -d)
socket="$work/tmux.sock"
files="$work/files"   # the simulator's working folder
home="$work/home"     # its HOME, where the history file goes
unset TMUX
# The sessions' commands are POSIX shell, whatever the user's shell is.
echo 'set-option -g default-shell /bin/sh' >"$work/tmux.conf"
tm() { LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -S "$socket" -f "$work/tmux.conf" "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT

# The files the dialogs name. prog.cm holds one CM word at address 000.
mkdir -p "$files/sub"
printf 'CM\r\n000  AA1F0F1E01\r\n' >"$files/prog.cm"
printf 'MM\r\n0000  1234\r\n' >"$files/alpha1.mm"
printf 'MM\r\n0000  5678\r\n' >"$files/alpha2.mm"
printf 'MM\r\n0000  9ABC\r\n' >"$files/sub/inner.mm"

failures=0
caseName=""
caseFailed=0

screen() { tm capture-pane -p -t sim 2>/dev/null; }

# The screen line the cursor stands on, trailing blanks removed.
cursorLine() {
  local y
  y=$(tm display-message -p -t sim '#{cursor_y}' 2>/dev/null) || return
  screen | sed -n "$((y + 1))p" | sed 's/[[:space:]]*$//'
}
# The line above it.
lineAboveCursor() {
  local y
  y=$(tm display-message -p -t sim '#{cursor_y}' 2>/dev/null) || return
  [ "$y" -gt 0 ] || return
  screen | sed -n "${y}p" | sed 's/[[:space:]]*$//'
}

fail() {
  echo "FAIL [$caseName]: $*"
  echo "--- screen:"
  screen | sed '/^[[:space:]]*$/d'
  echo "---"
  caseFailed=1
}

# Waits (at most 10 s) until the cursor line is exactly $1.
waitCursor() {
  local i
  for i in $(seq 100); do
    [ "$(cursorLine)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the cursor line never became '$1' (it is '$(cursorLine)')"
  return 1
}

# Waits (at most 10 s) until the screen holds the line $1 (exactly, trailing blanks aside).
waitLine() {
  local i
  for i in $(seq 100); do
    screen | sed 's/[[:space:]]*$//' | grep -qxF -- "$1" && return 0
    sleep 0.1
  done
  fail "no screen line '$1'"
  return 1
}

expectLine() {
  screen | sed 's/[[:space:]]*$//' | grep -qxF -- "$1" || fail "no screen line '$1'"
}
expectNoText() {
  if screen | grep -qF -- "$1"; then fail "the screen shows '$1'"; fi
}
countLines() { screen | sed 's/[[:space:]]*$//' | grep -cxF -- "$1"; }

keys() { tm send-keys -t sim "$@"; }

# Waits (at most 10 s) for the program to end; its exit status must be 0.
expectEndedWell() {
  local i
  for i in $(seq 100); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/status" 2>/dev/null)" = 0 ] ||
    fail "the program has not ended with status 0 (status '$(cat "$work/status" 2>/dev/null)')"
}

# A new session of the simulator in $files, with HOME=$1 and the locale $2.
# The shell around it writes its exit status to $work/status; its trap keeps
# the shell alive through a Ctrl-C without passing an ignored SIGINT on.
start() {
  local sessionHome=${1:-$home} locale=${2:-C.UTF-8}
  tm kill-server >/dev/null 2>&1
  rm -f "$work/status"
  tm new-session -d -s sim -x 100 -y 50 -c "$files" \
    "trap : INT; env HOME='$sessionHome' LANG='$locale' LC_ALL='$locale' '$binary'; echo \$? >'$work/status'" \; \
    set-option -t sim remain-on-exit on >/dev/null
  waitCursor ">>"
}

runCase() {
  caseName=$1
  caseFailed=0
  home="$work/home-$1"   # each case starts without a history
  mkdir -p "$home"
  "$1"
  if [ "$caseFailed" -ne 0 ]; then
    failures=$((failures + 1))
  else
    echo "ok   $caseName"
  fi
  tm kill-server >/dev/null 2>&1
}

# ---- editing within the line ------------------------------------------------

# At the Load command's file-name prompt: type the keys $2..., Enter; the
# echo must name the file $1. The confirmation is answered N.
editedName() {
  local expected=$1
  shift
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys "$@" Enter
  waitCursor "   OK ?(Y/N):" || return
  [ "$(lineAboveCursor)" = "   LOAD FILE=$expected" ] ||
    fail "keys '$*' gave '$(lineAboveCursor)', not '   LOAD FILE=$expected'"
  keys N Enter
  waitCursor ">>"
}

caseEditingKeys() {
  start || return
  editedName prog.cm prg.cm Left Left Left Left o                # arrows
  editedName prog.cm pXrog.c Home Right Right BSpace End m       # Home, End, Backspace
  editedName prog.cm rog.c C-a p C-e m                           # Ctrl-A, Ctrl-E
  editedName prog.cm xprog.cm C-a C-d                            # Ctrl-D deletes within a line
  editedName prog.cm prog.cmXYZ Left Left Left C-k               # Ctrl-K
  editedName prog.cm junkprog.cm Left Left Left Left Left Left Left C-u   # Ctrl-U
  editedName prog.cm "prog.cm junk" C-w BSpace                   # Ctrl-W
}

caseMistypedNameMendedLoads() {
  start || return
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys prg.cm
  waitCursor "  FILE NAME=?prg.cm" || return
  keys Left Left Left Left o
  waitCursor "  FILE NAME=?prog.cm" || return
  keys Enter
  waitCursor "   OK ?(Y/N):" || return
  keys Y Enter
  waitCursor ">>" || return
  expectLine "   LOAD FILE=prog.cm"
  expectLine " LOADED TO CM"
  # The word is in CM: the dump of address 000 shows it.
  keys D Enter C Enter 0 Enter 0 Enter
  waitLine "     000:AA1F0F1E01" || return
  keys . Enter E Enter
  expectEndedWell
}

# ---- history ------------------------------------------------------------

caseUpArrowRecallsTheLastLine() {
  start || return
  keys M Enter
  waitLine "MENU" || return
  waitCursor ">>" || return
  keys Up
  waitCursor ">>M" || return   # the prompt stays in front of the recalled line
  keys Enter
  waitCursor ">>" || return
  [ "$(countLines MENU)" = 2 ] || fail "the recalled M did not show the menu again"
  # At a dialog's prompt the earlier answers come back in turn.
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys Up Up
  waitCursor "  FILE NAME=?M" || return
  keys Down
  waitCursor "  FILE NAME=?L" || return
  keys C-c Enter E Enter
  expectEndedWell
}

caseHistoryInANewSession() {
  local h="$work/home-history"
  mkdir -p "$h"
  start "$h" || return
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys prog.cm Enter
  waitCursor "   OK ?(Y/N):" || return
  keys Y Enter
  waitCursor ">>" || return
  keys E Enter
  expectEndedWell
  [ -f "$h/.torix5_history" ] || { fail "no history file in HOME"; return; }
  [ "$(stat -c %a "$h/.torix5_history")" = 600 ] || fail "the history file can be read by others"
  # The second session: L, then the fourth line back is the file name.
  start "$h" || return
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys Up
  waitCursor "  FILE NAME=?L" || return
  keys Up Up Up
  waitCursor "  FILE NAME=?prog.cm" || return
  keys Enter
  waitCursor "   OK ?(Y/N):" || return
  keys Y Enter
  waitCursor ">>" || return
  [ "$(countLines " LOADED TO CM")" = 1 ] || fail "the recalled name did not load"
  keys E Enter
  expectEndedWell
}

caseHistoryFileIsBounded() {
  local h="$work/home-bounded" i
  mkdir -p "$h"
  { echo "_HiStOrY_V2_"; for i in $(seq 1000); do echo "line$i"; done; } >"$h/.torix5_history"
  start "$h" || return
  keys M Enter
  waitCursor ">>" || return
  keys E Enter
  expectEndedWell
  local kept
  kept=$(tail -n +2 "$h/.torix5_history" | wc -l)
  [ "$kept" = 500 ] || fail "the history file holds $kept lines, not 500"
  [ "$(tail -n 2 "$h/.torix5_history" | tr '\n' ' ')" = "M E " ] || fail "the last lines are not M and E"
}

caseNoHistoryWhereHomeCannotBeWritten() {
  local h="$work/no-such-folder"
  start "$h" || return
  keys M Enter
  waitCursor ">>" || return
  keys Up
  waitCursor ">>M" || return   # the session's own history still works
  keys C-u E Enter
  expectEndedWell
  expectNoText "ERROR"
  [ ! -e "$h" ] || fail "$h was created"
}

# ---- completion -----------------------------------------------------------

caseTabCompletesFileNames() {
  start || return
  # One name fits: it is completed and loads.
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys pr Tab
  waitCursor "  FILE NAME=?prog.cm" || return
  keys Enter
  waitCursor "   OK ?(Y/N):" || return
  keys Y Enter
  waitCursor ">>" || return
  expectLine " LOADED TO CM"
  # Two names fit: completed as far as they agree, then listed.
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys al Tab
  waitCursor "  FILE NAME=?alpha" || return
  keys Tab
  waitLine "alpha1.mm  alpha2.mm" || return
  waitCursor "  FILE NAME=?alpha" || return
  keys 2 Tab
  waitCursor "  FILE NAME=?alpha2.mm" || return
  keys Enter
  waitCursor "   OK ?(Y/N):" || return
  [ "$(lineAboveCursor)" = "   LOAD FILE=alpha2.mm" ] || fail "got '$(lineAboveCursor)'"
  keys N Enter
  waitCursor ">>" || return
  # A folder, then a name inside it.
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys su Tab
  waitCursor "  FILE NAME=?sub/" || return
  keys Tab
  waitCursor "  FILE NAME=?sub/inner.mm" || return
  keys C-u Enter
  waitCursor ">>" || return
  # The listing file of F is a file-name prompt too.
  keys F Enter
  waitCursor "   FILE NAME=?" || return
  keys pro Tab
  waitCursor "   FILE NAME=?prog.cm" || return
  keys C-u Enter
  waitCursor ">>" || return
  # At a prompt that asks for no file name, Tab completes nothing.
  keys pr Tab
  sleep 0.3
  [ "$(cursorLine)" != ">>prog.cm" ] || fail "Tab completed a file name at >>"
  keys C-c E Enter
  expectEndedWell
}

# ---- Ctrl-C and Ctrl-D ----------------------------------------------------

caseCtrlCAtAPromptClearsTheLine() {
  start || return
  keys junk
  waitCursor ">>junk" || return
  keys C-c
  waitCursor ">>" || return
  keys M Enter
  waitLine "MENU" || return
  waitCursor ">>" || return
  expectNoText "Please key in"   # nothing of "junk" was taken as a line
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys abc C-c
  waitCursor "  FILE NAME=?" || return
  keys prog.cm Enter
  waitCursor "   OK ?(Y/N):" || return
  [ "$(lineAboveCursor)" = "   LOAD FILE=prog.cm" ] || fail "got '$(lineAboveCursor)'"
  keys N Enter E Enter
  expectEndedWell
}

caseCtrlCStopsAnEndlessRun() {
  start || return
  # A fresh machine's CM is all zero: a jump to 000 that never halts.
  keys R Enter 0 Enter -12345 Enter
  waitLine " Running" || return
  sleep 0.5
  keys C-c
  waitCursor ">>" || return
  expectLine " CPU HALT !"
  screen | grep -qE '^ *[0-9]+ STEPS USED' || fail "no STEPS USED line"
  keys D Enter R Enter
  waitLine "CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7" || return
  waitCursor "  D?" || return
  screen | grep -qE '^000  0000 ' || fail "the register line does not show CMAR 000"
  keys . Enter E Enter
  expectEndedWell
}

caseCtrlDOnAnEmptyLineEnds() {
  start || return
  keys C-d
  waitLine "   TORIX-5 TERMINATED" || return
  expectLine ">>END"
  expectEndedWell
  # At a dialog's prompt too: the dialog ends, then the program.
  start || return
  keys L Enter
  waitCursor "  FILE NAME=?" || return
  keys C-d
  waitLine "   TORIX-5 TERMINATED" || return
  expectLine "  FILE NAME=?>>END"   # as after a piped session's last line
  expectEndedWell
}

caseCtrlZStopsAndFgContinuesTheLine() {
  # A shell with job control runs the program; Ctrl-Z at a prompt stops it,
  # fg brings it back with the prompt and the line typed so far, editable.
  tm kill-server >/dev/null 2>&1
  tm new-session -d -s sim -x 100 -y 50 -c "$files" \
    "env HOME='$home' LANG=C.UTF-8 LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i" >/dev/null
  waitCursor '$' || return
  keys -l "'$binary'"
  keys Enter
  waitCursor ">>" || return
  keys ab
  waitCursor ">>ab" || return
  keys C-z
  waitCursor '$' || return
  screen | grep -q 'Stopped' || fail "the program did not stop"
  keys fg Enter
  waitCursor ">>ab" || return
  keys Left X
  waitCursor ">>aXb" || return
  keys C-u M Enter
  waitLine "MENU" || return
  waitCursor ">>" || return
  keys E Enter
  waitLine "   TORIX-5 TERMINATED" || return
  waitCursor '$'
}

# ---- the menu's dots ------------------------------------------------------

menuChangeLine=" C)hange     change memory or register valu      CM,MM,CMAR,R0,"

caseMenuDotsOnAUtf8Terminal() {
  start "$home" C.UTF-8 || return
  keys M Enter
  waitLine "${menuChangeLine}･･･" || return
  keys E Enter
  expectEndedWell
  # A terminal whose locale is not UTF-8 gets the bytes as they are.
  start "$home" C || return
  keys M Enter
  waitLine "MENU" || return
  waitCursor ">>" || return
  screen | grep -qF -- "$menuChangeLine" || fail "no Change line"
  expectNoText "･"
  keys E Enter
  expectEndedWell
  # Output to a pipe keeps the bytes A5, whatever the locale.
  local piped
  piped=$(printf 'M\nE\n' | LANG=C.UTF-8 LC_ALL=C.UTF-8 "$binary" | LC_ALL=C grep -c $'CM,MM,CMAR,R0,\xA5\xA5\xA5$')
  [ "$piped" = 1 ] || fail "piped output lacks the bytes A5"
}

for c in caseEditingKeys caseMistypedNameMendedLoads caseUpArrowRecallsTheLastLine \
  caseHistoryInANewSession caseHistoryFileIsBounded caseNoHistoryWhereHomeCannotBeWritten \
  caseTabCompletesFileNames caseCtrlCAtAPromptClearsTheLine caseCtrlCStopsAnEndlessRun \
  caseCtrlDOnAnEmptyLineEnds caseCtrlZStopsAndFgContinuesTheLine caseMenuDotsOnAUtf8Terminal; do
  runCase "$c"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all terminal cases passed"
