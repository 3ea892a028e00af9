# Shared by demo.sh and test.sh: installs what is missing and builds.
# Sourced, not run. Honours BUILD_DIR (default: build) and JOBS.
# libtbb-dev: the OCCT CMake package links TBB by path. qt6-base-dev: the
# dialogs' front end; fonts-ipafont-gothic: their Japanese captions.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

PACKAGES=(cmake ninja-build g++ libgtest-dev libtbb-dev
          libocct-foundation-dev libocct-modeling-data-dev
          libocct-modeling-algorithms-dev libocct-data-exchange-dev
          qt6-base-dev fonts-ipafont-gothic)
# The modelling window: Qt's OpenGL widget and OCCT's viewer; its tests and
# the demo's screenshot run under Xvfb with Mesa's software OpenGL.
PACKAGES+=(libqt6opengl6-dev libocct-visualization-dev xvfb xauth libgl1-mesa-dri)
# admesh: the tests check exported STL files with it; libxtst6: the window
# tests press keys and click through XTest.
PACKAGES+=(admesh libxtst6)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      as_root=(sudo)
    else
      echo "error: missing packages (${missing[*]}) and not root; install them as root" >&2
      return 1
    fi
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
}

build_all() {
  local launcher=()
  # A compiler cache, where one is installed, shortens rebuilds.
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
  cmake --build "$BUILD_DIR" -j "$JOBS"
}
