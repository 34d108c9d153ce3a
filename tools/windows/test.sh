#!/bin/sh
# The Windows half of CI, after the Linux tests: builds the Windows programs
# (tools/windows/build.sh), runs their tests under Wine, then calls the
# Windows fetcher the way Tavrel does and the Windows console program the way
# a scheduled task does, and compares what they write with the Linux
# programs' (those tests live in the Linux build, build/).
set -e
cd "$(dirname "$0")/../.."
sh tools/windows/build.sh
(cd build-windows && ctest --output-on-failure)
HARVEX_REQUIRE_WINDOWS=1 ctest --test-dir build -R '^(tst_tavrelcall|tst_winconsole)$' --output-on-failure
