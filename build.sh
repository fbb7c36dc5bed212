#!/usr/bin/env bash
# Builds Brimstave, installing what is missing, then starts it or runs the tests.
#   bash build.sh start [ARGS...]   build and start the program with ARGS
#   bash build.sh test              build and run the whole test suite
#   bash build.sh install [PREFIX]  build the program and install it with its manual (default /usr/local; DESTDIR honoured)
#   bash build.sh fuzz [SECONDS [TARGET...]]  build the fuzz targets with clang (in build-fuzz/) and run each
#                                   (or only the TARGETs) for SECONDS (default 25, as CI does) from testing/fuzz_corpus/
# BRIMSTAVE_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/).
set -euo pipefail
# The program starts in the caller's directory, as any command would.
caller_dir=$PWD
cd "$(dirname "$0")"

mode=${1:-start}
packages=(g++ cmake ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux strace locales groff-base dpkg-dev file acl)
# libFuzzer comes with clang's runtime libraries.
if [ "$mode" = fuzz ]; then packages+=(clang libclang-rt-dev); fi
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
if [ "$mode" = fuzz ]; then
  build=build-fuzz
  flags=(-DBRIMSTAVE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo)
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

# Runs one fuzz target for $2 seconds: new inputs go to build-fuzz/corpus/, a
# failing input to build-fuzz/crashes/; the line after it gives the executions.
run_fuzzer() {
  local target=$1 seconds=$2 log
  mkdir -p "$build/corpus/$target" "$build/crashes"
  log=$(mktemp)
  # The fuzzers make their directories in memory where the machine allows.
  if ! TMPDIR=$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}") "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" \
      "$build/corpus/$target" "testing/fuzz_corpus/$target" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  echo "$target: $(grep -o 'number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*') executions in ${seconds}s, no failure"
  rm -f "$log"
}

case "$mode" in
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
    status=0
    ctest --output-on-failure -j "$(nproc)" || status=$?
    # ctest names a skipped test only; the reason it gave follows its name here.
    awk '/: Skipped$/ { reason = ""; skipped = 1; next }
         skipped && /^\[  SKIPPED \] / { sub(/^\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, "")
                                         print "Skipped " $0 ": " reason; skipped = 0; next }
         skipped { reason = reason (reason == "" ? "" : " ") $0 }' Testing/Temporary/LastTest.log
    exit "$status"
    ;;
  install)
    build_quietly brimstave
    cmake --install "$build" --prefix "${2:-/usr/local}"
    ;;
  fuzz)
    build_quietly fuzzers
    seconds=${2:-25}
    targets=("${@:3}")
    if [ ${#targets[@]} -eq 0 ]; then
      for corpus in testing/fuzz_corpus/*/; do targets+=("$(basename "$corpus")"); done
    fi
    for target in "${targets[@]}"; do run_fuzzer "$target" "$seconds"; done
    ;;
  *)
    echo "usage: bash build.sh start [ARGS...] | bash build.sh test | bash build.sh install [PREFIX] | bash build.sh fuzz [SECONDS [TARGET...]]" >&2
    exit 2
    ;;
esac
