#!/bin/sh
# Starts or stops the Wine prefix that the tests of a Windows build run in.
#
# WINEPREFIX=DIR wine-prefix.sh start|stop
#
# start: one wine server for the whole test run. Without it, every program
#   starts a server of its own that quits with its last client (-p0), and
#   programs started together race to start the next one; under load one of
#   them can fail before it runs. Then the prefix is created or updated.
# stop: ends the server and whatever still runs in the prefix (Wine's own
#   services outlive the programs).
set -eu
: "${WINEPREFIX:?}"
export WINEPREFIX WINEDEBUG=-all
case ${1:-} in
start)
  mkdir -p "$WINEPREFIX"
  wineserver -k 2>/dev/null || true   # a short-lived one left by listing the tests
  wineserver -w
  wineserver -p </dev/null >/dev/null 2>&1   # the server must not hold the test's output open
  # Wine's services stay up with the server and would hold this test's
  # output open; wineboot's messages go to a log, shown if it fails.
  wine wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1 || {
    cat "$WINEPREFIX/wineboot.log" >&2
    exit 1
  } ;;
stop)
  wineserver -k 2>/dev/null || true   # fails only if no server runs
  exec wineserver -w ;;
*)
  echo "usage: WINEPREFIX=DIR $0 start|stop" >&2
  exit 2 ;;
esac
