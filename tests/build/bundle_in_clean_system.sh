#!/bin/bash
# The bundle on an author's machine: dist/ in a clean Debian system that has
# nothing but qemu-user added renders the sample panel and serves it. The
# system is made with debootstrap once and kept beside its .complete mark.
#
#   bundle_in_clean_system.sh CMAKE BUILD_DIR SYSTEM_DIR MIRROR SUITE
set -euo pipefail
cmake=$1 build=$2 system=$3 mirror=$4 suite=$5
options=(--no-sandbox)  # the system has no bubblewrap: gauges run unsandboxed only when asked

if [ "$(id -u)" -ne 0 ]; then
    echo "making and entering a Debian system needs root"
    exit 77
fi

if [ ! -e "$system.complete" ]; then
    # Never into what an interrupted debootstrap left mounted there.
    rm -rf --one-file-system "$system"
    start=$SECONDS
    if ! debootstrap --variant=minbase --include=qemu-user "$suite" "$system" "$mirror" >"$system.log" 2>&1; then
        tail -20 "$system.log"
        exit 1
    fi
    chroot "$system" apt-get clean
    touch "$system.complete"
    echo "made the clean system in $((SECONDS - start)) s"
fi

bundle=/bundle
rm -rf "${system:?}$bundle"
"$cmake" --install "$build" --prefix "$system$bundle" >/dev/null

server=""
cleanup() {
    if [ -n "$server" ]; then
        kill -KILL -- "-$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    umount "$system/proc"
}
mountpoint -q "$system/proc" || mount -t proc proc "$system/proc"
trap cleanup EXIT
trap 'exit 1' INT TERM

# A command in the bundle's folder as the system's root, with none of this machine's environment.
in_system() {
    chroot "$system" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        /bin/sh -c "cd $bundle && exec \"\$@\"" sh "$@"
}

# Width and height from a PNG's header.
png_size() {
    if [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
        echo "$1 is not a PNG" >&2
        exit 1
    fi
    od -An -tu4 --endian=big -j16 -N8 "$1" | awk '{print $1 "," $2}'
}

# Without bubblewrap, and not told to run unsandboxed, it says so in one line and runs nothing.
if refusal=$(in_system bin/panelhost render --panel panel.cfg -o /tmp/p.png 2>&1) ||
    [[ "$refusal" != *"cannot sandbox gauge code here"*"--no-sandbox"* ]]; then
    echo "without bubblewrap, render did not refuse to run gauges unsandboxed: $refusal"
    exit 1
fi

in_system bin/panelhost render --panel panel.cfg "${options[@]}" -o /tmp/p.png
size=$(png_size "$system/tmp/p.png")
expected=$(png_size "$system$bundle/preview/panel.png")
if [ "$size" != "$expected" ]; then
    echo "render drew the panel at $size, not $expected"
    exit 1
fi

# Job control gives the server a process group of its own, which Ctrl-C goes to as in a terminal;
# a background job without one would ignore it.
set -m
log=$system/tmp/serve.log
in_system bin/panelhost serve "${options[@]}" --port 0 >"$log" 2>&1 &
server=$!
set +m
until port=$(sed -n 's|.*serving at http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$log") && [ -n "$port" ]; do
    if ! kill -0 "$server" 2>/dev/null; then
        echo "serve ended before it listened:"
        cat "$log"
        exit 1
    fi
    sleep 0.2
done

exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /api/panel HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$port" >&3
response=$(cat <&3)
exec 3<&-
if [[ "$response" != "HTTP/1.1 200 "* || "$response" != *"\"size\":[$size]"* ]]; then
    echo "GET /api/panel did not answer with the panel of size $size:"
    echo "$response" | head -c 2000
    exit 1
fi
for gauge in $(sed -n 's/^gauge[0-9]*=[^!]*!\([^,]*\),.*/\1/p' "$system$bundle/panel.cfg"); do
    if [[ "$response" != *"\"name\":\"$gauge\""* ]]; then
        echo "the panel served lacks $gauge"
        exit 1
    fi
done
if problems=$(grep -o '"name":"[^"]*"[^}]*"problem":"[^"]\+"' <<<"$response"); then
    echo "gauges of the panel served did not start:"
    echo "$problems"
    exit 1
fi

kill -INT -- "-$server"
status=0
wait "$server" || status=$?
server=""
if [ "$status" -ne 0 ] || ! grep -q "panelhost: stopped" "$log"; then
    echo "serve did not stop cleanly on Ctrl-C (exit $status):"
    cat "$log"
    exit 1
fi
echo "render and serve ran in the clean system"
