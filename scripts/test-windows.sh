#!/usr/bin/env bash
# Builds the device library and its tests for Windows with MinGW-w64 and runs
# them under Wine, against a simulated box that an emulation library serves
# behind a fake serial port. Installs what is missing first.
#
#   build-win/host        the emulation library, built for Linux
#   build-win/googletest  GoogleTest, cross-built from Debian's sources
#   build-win/windows     the cross build of device/ and tests/device/
#   build-win/wineprefix  Wine's own files; its serial ports are ours alone
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-win

scripts/install-deps.sh build-essential cmake ninja-build libgtest-dev googletest \
  g++-mingw-w64-x86-64-posix wine wine64

toolchain=$root/cmake/mingw-w64-x86_64.cmake
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# The emulation runs inside Wine's own processes: a plain build, no sanitizers.
cmake -S . -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUARN_DEVICE_ONLY=ON -DQUARN_BUILD_BENCH=OFF >/dev/null
cmake --build "$out/host" --target quarn_emulated_port --parallel 2
emulation=$out/host/tests/wine/libquarn_emulated_port.so

gtest=$out/googletest/install
if [[ ! -f $gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  echo "Cross-building GoogleTest from /usr/src/googletest"
  cmake -S /usr/src/googletest -B "$out/googletest/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" -Dgtest_disable_pthreads=ON >/dev/null
  cmake --build "$out/googletest/build" --parallel 2
  cmake --install "$out/googletest/build" >/dev/null
fi

# The test programs run under Wine with the emulation preloaded.
cmake -S . -B "$out/windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Debug -DQUARN_DEVICE_ONLY=ON -DQUARN_BUILD_BENCH=OFF \
  -DCMAKE_PREFIX_PATH="$gtest" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="env;LD_PRELOAD=$emulation;$wine" >/dev/null
cmake --build "$out/windows" --parallel 2

export WINEPREFIX=$out/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko to look for
export QUARN_EMULATED_PORT=$out/emulated-box
export QUARN_EMULATED_READINGS=0,1023,512,341,682,7
export QUARN_EMULATED_COM=COM41
export QUARN_PLAIN_FILE_COM=COM42

# Wine opens a port in its server: the server must carry the emulation too,
# so it is started here, and a stale one of this prefix goes first.
mkdir -p "$WINEPREFIX"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
# It writes to a file of its own rather than hold this script's output open,
# and ends by itself half a minute after its last program, should this script
# be killed before it can end it.
LD_PRELOAD=$emulation "$wineserver" -p30 </dev/null >"$out/wineserver.log" 2>&1
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# The first program starts Wine's services, which live as long as the server
# and hold on to their output: start them here, not inside a test.
[[ -f $WINEPREFIX/system.reg ]] || echo "Creating the Wine prefix"
LD_PRELOAD=$emulation "$wine" wineboot --init </dev/null >/dev/null 2>&1

# Wine links its COM ports to the machine's /dev/ttyS*; none of them may be
# opened here. COM41 leads to the box, COM42 to a plain file.
rm -f "$WINEPREFIX"/dosdevices/com*
: >"$QUARN_EMULATED_PORT"
rm -f "$QUARN_EMULATED_PORT.unplugged"
echo "not a serial port" >"$out/plain-file"
ln -s "$QUARN_EMULATED_PORT" "$WINEPREFIX/dosdevices/com41"
ln -s "$out/plain-file" "$WINEPREFIX/dosdevices/com42"

# One test at a time: the unplug test takes the box's cable away. A test that
# hangs under Wine fails after two minutes instead of holding up CI.
ctest --test-dir "$out/windows" --output-on-failure --timeout 120 "$@" </dev/null
