#!/usr/bin/env bash
# Cross-builds Qt 6 (Core, Gui, Widgets, Test; shared DLLs; the windows,
# offscreen and minimal platform plugins) for 64-bit Windows with Debian's
# MinGW-w64 from Debian's own qt6-base source package, and installs it at
# PREFIX. The same recipe made the archive in ../shared/qt6-mingw; this is
# the way on a machine without it: about an hour on two cores.
# Usage: build-qt-mingw.sh PREFIX WORKDIR   (as root: it enables deb-src)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
work=$2
mkdir -p "$work"
cd "$work"

if ! grep -qs '^Types: deb deb-src' /etc/apt/sources.list.d/debian.sources; then
  sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources
  apt-get update -qq
fi
"$here/../install-deps.sh" dpkg-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  cmake ninja-build qt6-base-dev qt6-base-dev-tools
[[ -d qt6-base-6.4.2+dfsg ]] || apt-get source -qq qt6-base
src=$work/qt6-base-6.4.2+dfsg

# Debian's +dfsg source lacks src/3rdparty/wintab, which the windows platform
# plugin includes: Wine's LGPL wintab.h and pktdef.h behind a small shim.
ls libwine-dev_*.deb >/dev/null 2>&1 || apt-get download -qq libwine-dev
rm -rf winehdr && mkdir winehdr && dpkg-deb -x libwine-dev_*.deb winehdr
mkdir -p "$src/src/3rdparty/wintab"
cp "$here/qt-mingw/wintab.h" "$src/src/3rdparty/wintab/wintab.h"
cp winehdr/usr/include/wine/wine/windows/wintab.h "$src/src/3rdparty/wintab/wine_wintab.h"
cp winehdr/usr/include/wine/wine/windows/pktdef.h "$src/src/3rdparty/wintab/pktdef.h"
# 6.4.2 links the DirectWrite font database only with Direct2D, which is off.
patch -d "$src" -p1 -N -s <"$here/qt-mingw/windows-plugin-directwrite-needs-direct2d.patch" || true

rm -rf build && mkdir build && cd build
nice -n 19 "$src/configure" -prefix "$prefix" -release -shared \
  -qt-host-path /usr \
  -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -no-pkg-config \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-freetype -qt-harfbuzz \
  -no-feature-network -no-feature-sql -no-feature-printsupport \
  -no-feature-concurrent -no-feature-xml -no-feature-androiddeployqt -no-feature-direct2d \
  -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/qt-mingw/toolchain.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/configure.log"
nice -n 19 cmake --build . --parallel "$(nproc)" >"$work/build.log"
rm -rf "$prefix"
cmake --install . --strip >/dev/null
