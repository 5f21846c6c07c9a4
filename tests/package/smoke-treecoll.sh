#!/bin/sh
# Runs the built treecoll executable as a user would: every command once, on the demo's tree
# file and on a form file. Each must exit 0 and, but for edit (Qt's own start-up messages),
# write nothing to standard error.
set -u
tool=$1 form=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() { echo "FAILED: treecoll $*"; [ -s err ] && cat err; exit 1; }
run() {
  "$tool" "$@" > out 2> err || fail "$@ (exit $?)"
  case "$1" in edit) ;; *) [ -s err ] && fail "$@ (wrote to standard error)" ;; esac
}
expect() {  # expect PATTERN FILE: the file holds a line matching the pattern
  grep -q -- "$1" "$2" || { echo "FAILED: no line matching '$1' in $2:"; cat "$2"; exit 1; }
}

run demo
expect '^R (Weight 1)$' out
run dump sample.tree
expect 'TSampleNode' out
run show sample.tree
expect 'Caption="D" Weight=4' out
run convert --to binary sample.tree sample.stream
run convert --to text sample.stream again.tree
cmp -s sample.tree again.tree || fail "convert --to text (not the demo's file again)"
run show sample.stream
expect 'Caption="B" Weight=3' out

cp "$form" form.txt
run show form.txt
expect 'TSampleNode Caption="A" Weight=2' out
run dump form.txt
run convert --to form-binary form.txt form.bin
run show form.bin
expect 'TSampleNode Caption="A" Weight=2' out
run convert --to form-text form.bin again.txt
cmp -s form.txt again.txt || fail "convert --to form-text (not the form file again)"

run edit sample.tree --screenshot editor.png
[ "$(head -c 4 editor.png | tail -c 3)" = "PNG" ] || fail "edit --screenshot (no PNG picture)"
cmp -s sample.tree again.tree || fail "edit --screenshot (changed the tree file)"
