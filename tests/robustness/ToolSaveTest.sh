#!/bin/sh
# The treecoll program itself, saving where a save is hard: under a file-size limit it reports
# the system's reason and exits 1 (not killed by the limit's signal), keeping the previous file
# and leaving no temporary file; onto a named pipe or a character device it writes in place and
# the pipe or device stays what it was.
#   ToolSaveTest.sh TREECOLL TREE-STREAM
set -u
tool=$1
stream=$2
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'previous' > "$dir/tree.txt"
# The limit binds the tool alone; its message comes through a pipe, which no limit holds.
err=$( (ulimit -f 0 && exec "$tool" demo "$dir/tree.txt") 2>&1 >/dev/null )
status=$?
[ "$status" -eq 1 ] || fail "under a file-size limit: exit status $status, expected 1 ($err)"
case $err in *"File too large"*) ;; *) fail "the message names no reason: $err" ;; esac
[ "$(cat "$dir/tree.txt")" = previous ] || fail "the previous file was changed"
[ "$(ls -A "$dir")" = tree.txt ] || fail "left behind: $(ls -A "$dir")"

mkfifo "$dir/pipe" || fail "mkfifo"
cat "$dir/pipe" > "$dir/received" &
reader=$!
"$tool" convert --to text "$stream" "$dir/pipe" || fail "convert onto a named pipe: exit status $?"
[ -p "$dir/pipe" ] || { kill "$reader"; fail "the named pipe was replaced"; }
wait "$reader"
[ -s "$dir/received" ] || fail "nothing came through the named pipe"

# Creating a device needs privilege; where it is granted, the null device is made here.
if mknod "$dir/null" c 1 3 2> /dev/null; then
  "$tool" convert --to text "$stream" "$dir/null" || fail "convert onto a character device: exit status $?"
  [ -c "$dir/null" ] || fail "the character device was replaced"
fi
[ "$(ls -A "$dir" | grep -v -x -e tree.txt -e pipe -e received -e null)" = "" ] ||
  fail "left behind: $(ls -A "$dir")"
echo "ok"
