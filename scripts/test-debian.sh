#!/usr/bin/env bash
# Builds the Debian package (a release build of the program alone, in
# build-deb/, the package in build-deb/packages/) and tests it: lintian,
# then installed into a throw-away root and removed. Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/install-deps.sh dpkg-dev lintian fakeroot
scripts/build.sh build-deb -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_TESTS=OFF \
  -DQUARN_BUILD_BENCH=OFF
rm -rf build-deb/packages
(cd build-deb && cpack -G DEB >/dev/null)
bash tests/package/debian_package_test.sh build-deb/packages/quarn610_*_amd64.deb \
  tests/package/read_output.txt
