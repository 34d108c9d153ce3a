#!/bin/sh
# The Windows half of CI, after the Linux tests: builds the Windows programs
# (tools/windows/build.sh), runs their tests under Wine, then calls the
# Windows fetcher the way Tavrel does and compares its files with the Linux
# fetcher's (that test lives in the Linux build, build/).
set -e
cd "$(dirname "$0")/../.."
sh tools/windows/build.sh
(cd build-windows && ctest --output-on-failure)
HARVEX_REQUIRE_WINDOWS=1 ctest --test-dir build -R '^tst_tavrelcall$' --output-on-failure
