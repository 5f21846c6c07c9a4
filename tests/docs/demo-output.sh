#!/bin/sh
# Runs `treecoll demo` in a scratch folder and compares what it prints with the block that the
# README shows as its output (the block after the line <!-- make-demo-output -->). The demo
# prints the tree file as it is, with its CR LF line ends; the README has LF ones.
set -u
tool=$1 readme=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
awk 'shown && /^```/ { if (inside) exit; inside = 1; next }
     inside { print }
     /^<!-- make-demo-output -->/ { shown = 1 }' "$readme" > "$work/expected"
[ -s "$work/expected" ] || { echo "no block marked <!-- make-demo-output --> in $readme"; exit 1; }
(cd "$work" && "$tool" demo > printed 2>&1) || { echo "treecoll demo failed:"; cat "$work/printed"; exit 1; }
tr -d '\r' < "$work/printed" | diff -u "$work/expected" - || { echo "treecoll demo does not print the README's block"; exit 1; }
