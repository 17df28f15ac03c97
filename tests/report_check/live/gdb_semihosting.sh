#!/bin/sh
# GDB as the debugger of a semihosting image, as docs/porting.md describes
# it: GDB starts QEMU through a pipe, QEMU's GDB stub on that pipe, and QEMU
# hands each semihosting call to GDB, which writes the console on its own
# standard error. Both of GDB's outputs go to standard output here, for
# report_check --run; GDB's few lines before the banner are not the report's.
#
# Usage: gdb_semihosting.sh GDB IMAGE QEMU-COMMAND...
# QEMU-COMMAND ends in -kernel; IMAGE follows it. GDB takes the command as
# one line: no argument of it may hold a space.
gdb=$1
image=$2
shift 2
exec "$gdb" -batch -nx -ex "target remote | exec $* $image" -ex continue "$image" 2>&1
