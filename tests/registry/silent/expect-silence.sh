#!/bin/sh
# Runs the program given and fails when it exits with an error or writes anything at all.
out=$("$1" 2>&1) || { echo "exit status $?: $out"; exit 1; }
[ -z "$out" ] || { echo "unexpected output: $out"; exit 1; }
