#!/bin/sh
# Starts or stops the Wine prefix that the tests of a Windows build run in.
#
# WINEPREFIX=DIR wine-prefix.sh start|stop
#
# start: one wine server for the whole test run. Without it, every program
#   starts a server of its own that quits with its last client (-p0), and
#   programs started together race to start the next one; under load one of
#   them can fail before it runs. Then one program, which boots the prefix
#   (creates or updates it, starts its services) and ends when the boot is
#   done. That program must not be wineboot --init: the first program of a
#   server boots the prefix by itself, so wineboot --init would boot it a
#   second time, and the second service manager would start Wine's services
#   again every ten seconds for the whole test run, some of them left half
#   started.
# stop: ends the server and whatever still runs in the prefix (Wine's own
#   services outlive the programs), then any process of the prefix that the
#   server never knew of (one ended while it started), so that nothing is
#   left running.
set -eu
: "${WINEPREFIX:?}"
# Wine's own errors (and only those) go to the boot's log.
export WINEPREFIX WINEDEBUG=-all,err+all

# Sets left to the processes of this prefix other than this script (Wine
# passes WINEPREFIX on to every process it starts). Runs in this shell, not
# in a subshell, which would find itself.
find_left() {
  left=
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$pid" != $$ ] || continue
    if tr '\0' '\n' 2>/dev/null < "$dir/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      left="$left $pid"
    fi
  done
}

case ${1:-} in
start)
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true   # a short-lived one left by listing the tests
  wineserver -w
  wineserver -p </dev/null >/dev/null 2>&1   # the server must not hold the test's output open
  # Wine's services stay up with the server and would hold this test's
  # output open; the boot's messages go to a log, shown if it fails.
  wine cmd.exe /c exit 0 </dev/null >"$WINEPREFIX/wineboot.log" 2>&1 || {
    cat "$WINEPREFIX/wineboot.log" >&2
    exit 1
  }
  # A boot that did not end in time lets the program run anyway.
  if grep -q "boot event wait timed out" "$WINEPREFIX/wineboot.log"; then
    cat "$WINEPREFIX/wineboot.log" >&2
    exit 1
  fi ;;
stop)
  wineserver -k 2>/dev/null || true   # fails only if no server runs
  wineserver -w
  find_left
  if [ -n "$left" ]; then
    echo "ending what Wine left running in $WINEPREFIX:" >&2
    for pid in $left; do
      ps -o pid=,args= -p "$pid" >&2 || true
      kill -KILL "$pid" 2>/dev/null || true
    done
  fi ;;
*)
  echo "usage: WINEPREFIX=DIR $0 start|stop" >&2
  exit 2 ;;
esac
