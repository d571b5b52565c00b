#!/bin/sh
# Installs the Debian packages the build and tests need when any is missing,
# and the browser tests' npm packages from their lock file.
set -eu
cd "$(dirname "$0")"

packages="cmake ninja-build pkg-config g++-multilib g++-mingw-w64-i686 binutils-mingw-w64-i686 qemu-user
libgtest-dev:i386 nlohmann-json3-dev libpng-dev:i386 zlib1g-dev:i386 libgif-dev:i386 libimagequant-dev:i386
libwebp-dev:i386 dpkg-dev debootstrap bubblewrap libtomlplusplus-dev
libcairo2-dev libimagequant-dev fonts-b612 clang libclang-rt-14-dev chromium"
command -v npm >/dev/null 2>&1 || packages="$packages nodejs npm"

# A name without an architecture means the machine's own (or an
# architecture-independent package), though the i386 one may be there too.
native=$(dpkg --print-architecture)
installed() {
    case "$1" in
        *:*) dpkg-query -W -f='${db:Status-Status}\n' "$1" 2>/dev/null | grep -qx installed ;;
        *) dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$1" 2>/dev/null | grep -Eqx "($native|all) installed" ;;
    esac
}

missing=""
for package in $packages; do
    installed "$package" || missing="$missing $package"
done

if [ -n "$missing" ]; then
    needs_i386=""
    dpkg --print-foreign-architectures | grep -qx i386 || needs_i386="dpkg --add-architecture i386 && "
    command="${needs_i386}apt-get update && apt-get install -y$missing"
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages; as root run: $command" >&2
        exit 1
    fi
    echo "installing:$missing"
    [ -n "$needs_i386" ] && dpkg --add-architecture i386
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
fi

# The browser tests drive Debian's Chromium; nothing may download a browser of its own.
if [ ! -f tests/web/node_modules/.package-lock.json ] ||
    [ tests/web/package-lock.json -nt tests/web/node_modules/.package-lock.json ]; then
    echo "installing the browser tests' npm packages"
    (cd tests/web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
