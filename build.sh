#!/usr/bin/env bash
# Builds Brimstave, installing what is missing, then starts it or runs the tests.
#   bash build.sh start [ARGS...]   build and start the program with ARGS
#   bash build.sh test              build and run the whole test suite
# BRIMSTAVE_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/).
set -euo pipefail
# The program starts in the caller's directory, as any command would.
caller_dir=$PWD
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Please install: ${missing[*]} (for example: sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

build=build
flags=()
if [ "${BRIMSTAVE_SANITIZE:-0}" = 1 ]; then
  build=build-asan
  flags=(-DBRIMSTAVE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
fi
cmake -S . -B "$build" -G Ninja "${flags[@]}" >/dev/null
ninja -C "$build" >&2

case "${1:-start}" in
  start)
    shift || true
    program=$PWD/$build/brimstave
    cd "$caller_dir"
    exec "$program" "$@"
    ;;
  test)
    cd "$build"
    ctest --output-on-failure -j "$(nproc)"
    ;;
  *)
    echo "usage: bash build.sh start [ARGS...] | bash build.sh test" >&2
    exit 2
    ;;
esac
