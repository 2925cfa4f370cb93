#!/bin/sh
# Stands in for the kestrix tool in tests. It logs its arguments and answers
# from files in replies/ beside it: the arguments after "--machine <id>",
# joined with "_", name the answer. <name>.sh is run in this shell, else
# <name> is printed; without either the tool fails with status 3.
here=$(cd "$(dirname "$0")" && pwd)
printf '%s\n' "$*" >> "$here/calls.log"
printf 'SSH_ASKPASS_REQUIRE=%s NO_COLOR=%s PWD=%s\n' "$SSH_ASKPASS_REQUIRE" "$NO_COLOR" "$(pwd)" > "$here/environment"
if [ "$1" = "--machine" ]; then
    printf '%s\n' "$2" > "$here/machine"
    shift 2
fi
name=$(printf '%s' "$*" | tr ' /' '__')
if [ -f "$here/replies/$name.sh" ]; then
    . "$here/replies/$name.sh"
    exit 0
fi
if [ -f "$here/replies/$name" ]; then
    cat "$here/replies/$name"
    exit 0
fi
exit 3
