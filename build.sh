#!/usr/bin/env bash
# Builds Brimstave, installing what is missing, then starts it or runs the tests.
#   bash build.sh start [ARGS...]   build and start the program with ARGS
#   bash build.sh test              build and run the whole test suite
#   bash build.sh install [PREFIX]  build the program and install it with its manual (default /usr/local; DESTDIR honoured)
# BRIMSTAVE_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/).
set -euo pipefail
# The program starts in the caller's directory, as any command would.
caller_dir=$PWD
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux locales groff-base dpkg-dev file)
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

# Builds the given targets, showing the compiler's output only when the build fails.
build_quietly() {
  local log
  log=$(mktemp)
  if ! ninja -C "$build" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}

case "${1:-start}" in
  start)
    shift || true
    build_quietly brimstave
    program=$PWD/$build/brimstave
    cd "$caller_dir"
    exec "$program" "$@"
    ;;
  test)
    ninja -C "$build" >&2
    cd "$build"
    ctest --output-on-failure -j "$(nproc)"
    ;;
  install)
    build_quietly brimstave
    cmake --install "$build" --prefix "${2:-/usr/local}"
    ;;
  *)
    echo "usage: bash build.sh start [ARGS...] | bash build.sh test | bash build.sh install [PREFIX]" >&2
    exit 2
    ;;
esac
