#!/usr/bin/env bash
# The browser build (docs/browser.md). On a Debian 12 machine it installs what it needs, builds
# SDL2 and Bullet from their Debian source packages with emscripten (once: build-web/deps/),
# then the game into build-web/, whose site/ folder is the page to serve.
#
#   scripts/web.sh                 build
#   scripts/web.sh --serve [PORT]  build, then serve build-web/site on 127.0.0.1 (PORT, else 8080)
#   scripts/web.sh --test          build, then run the browser build's tests (tests/web/)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-web
deps=$out/deps
prefix=$deps/prefix

mode=build
port=8080
case "${1:-}" in
  "") ;;
  --serve)
    mode=serve
    port=${2:-8080}
    [[ "$port" =~ ^[0-9]+$ ]] || {
      echo "usage: $0 --serve [PORT]" >&2
      exit 2
    }
    ;;
  --test) mode=test ;;
  *)
    echo "usage: $0 [--serve [PORT] | --test]" >&2
    exit 2
    ;;
esac

bash scripts/deps.sh web
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
# emcc runs its own JavaScript tools under node and finds Debian's copies of their modules here.
export NODE_PATH=/usr/share/nodejs

# The source packages: apt-get source needs deb-src entries. Where there are none, the
# machine's own deb entries are mirrored as deb-src in a file of our own.
fetch_sources() {
  mkdir -p "$deps/src"
  if ! compgen -G "$deps/src/libsdl2-*/CMakeLists.txt" >/dev/null || ! compgen -G "$deps/src/bullet-*/CMakeLists.txt" >/dev/null; then
    if ! (cd "$deps/src" && apt-get source -q libsdl2 bullet >/dev/null 2>&1); then
      local list=/etc/apt/sources.list.d/botmarch-deb-src.sources
      if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${as_root[@]}" tee "$list" >/dev/null
      else
        list=/etc/apt/sources.list.d/botmarch-deb-src.list
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${as_root[@]}" tee "$list" >/dev/null
      fi
      "${as_root[@]}" apt-get update -q >/dev/null
      (cd "$deps/src" && apt-get source -q libsdl2 bullet)
    fi
  fi
}

# build_dep NAME SOURCE LIBRARY CMAKE-OPTION...: configures, builds and installs the unpacked
# source package SOURCE-* into the prefix, unless LIBRARY is there already; its output goes to
# build-web/deps/NAME.log, whose end is shown when a step fails.
build_dep() {
  local name=$1 source=$2 library=$3
  shift 3
  [ -f "$prefix/lib/$library" ] && return 0
  local log=$deps/$name.log
  {
    emcmake cmake -S "$(compgen -G "$deps/src/$source-*/" | head -n1)" -B "$deps/$name" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
      cmake --build "$deps/$name" && cmake --install "$deps/$name"
  } >"$log" 2>&1 || {
    tail -n 30 "$log"
    exit 1
  }
}

# SDL2 (window, input, sound on the page) and Bullet (physics), static, for the browser. SDL2's
# configure step asks emcc a few hundred questions (minutes): it runs once, then its build
# folder answers.
build_deps() {
  build_dep sdl2 libsdl2 libSDL2.a -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  build_dep bullet bullet libBulletDynamics.a -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DINSTALL_LIBS=ON
  # The header-only libraries come from the system, through links that show emcc only them.
  mkdir -p "$prefix/include/stb"
  for d in glm nlohmann CLI; do ln -sfn "/usr/include/$d" "$prefix/include/$d"; done
  for h in stb_truetype.h stb_image_write.h; do ln -sf "/usr/include/stb/$h" "$prefix/include/stb/$h"; done
}

fetch_sources
build_deps
emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBOTMARCH_WEB_DEPS="$prefix" >/dev/null
cmake --build "$out"
echo "botmarch for the browser: $out/site"

case "$mode" in
  serve) exec node web/serve.mjs "$out/site" "$port" ;;
  test)
    bash scripts/build.sh release # the native runner, to compare with
    same=(-DNATIVE="$root/build/botmarch-headless" -DWEB="$out/botmarch-headless.js" -DDATA="$root/tests/data"
      -DCONTENT="$root/content" -DOUT="$out/same_reports" -P tests/web/same_reports.cmake)
    cmake "${same[@]}"
    # The same check, given a run that differs (another seed), must say so.
    if cmake -DONLY=4 "-DWEB_EXTRA=--seed;7" "${same[@]}" >"$out/same_reports_finds.log" 2>&1 ||
      ! grep -q "plays differently" "$out/same_reports_finds.log"; then
      echo "the report check did not find a run that differs:" >&2
      cat "$out/same_reports_finds.log" >&2
      exit 1
    fi
    # The page in a real browser: chromium as a phone plays the first level by finger.
    bash tests/web/install.sh
    node --test tests/web/serve_test.mjs
    node tests/web/browser_test.mjs --site "$out/site" --screens "$out/screens"
    ;;
esac
