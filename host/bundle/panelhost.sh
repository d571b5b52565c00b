#!/bin/sh
# Runs the 32-bit panelhost natively where the kernel can, else under qemu-i386.
# The program is linked statically, so qemu-i386 needs no 32-bit libraries.
here=$(dirname "$(readlink -f "$0")")
program="$here/../libexec/panelhost"
if "$program" --version >/dev/null 2>&1; then
    exec "$program" "$@"
fi
if ! command -v qemu-i386 >/dev/null 2>&1; then
    echo "panelhost: this kernel does not run 32-bit programs: install the qemu-user package (see INSTALL.md)" >&2
    exit 1
fi
exec qemu-i386 "$program" "$@"
