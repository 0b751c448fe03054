# shellcheck shell=sh
# Sourced by the README's commands, the .ci scripts and the developers' scripts: cmake
# --build and ctest run one job per processor, or what the caller has set already.
# Usage: . tools/jobs.sh
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL
