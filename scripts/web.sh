#!/usr/bin/env bash
# The game in a browser: WebAssembly and WebGL2, built with Debian's emscripten.
#   scripts/web.sh            install what is missing, build, serve build/web/ and print its URL
#   scripts/web.sh --build    install what is missing and build only
#   scripts/web.sh --port N   serve on port N (default 8080)
# SDL2, Bullet and Dear ImGui come from Debian's source packages, built once for the web into
# build/web-deps/ (a second run finds them there). emscripten's own ports would be downloaded
# at build time, which the packaged compiler refuses.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_only=0
port=8080
while (($#)); do
    case $1 in
        --build) build_only=1 ;;
        --port)
            [[ ${2:-} =~ ^[0-9]+$ ]] || { echo "usage: scripts/web.sh [--build] [--port N]" >&2; exit 2; }
            port=$2
            shift
            ;;
        *) echo "usage: scripts/web.sh [--build] [--port N]" >&2; exit 2 ;;
    esac
    shift
done

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi

# --- Packages -----------------------------------------------------------------------------
./scripts/install-deps.sh
packages=(emscripten chromium dpkg-dev)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
# The browser test's client comes from npm; a node that came with its own npm keeps it.
command -v npm >/dev/null || missing+=(npm)

# `apt-get source` needs a deb-src entry. The keyring must be named as on the deb entries,
# or apt stops with "Conflicting values set for option Signed-By".
src_list=/etc/apt/sources.list.d/tombwright-src.sources
need_update=0
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "adding a deb-src entry for bookworm main ($src_list)"
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    need_update=1
fi
if ((${#missing[@]} || need_update)); then
    "${sudo_cmd[@]}" apt-get update -q
fi
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# emcc's JavaScript tools need acorn, which Debian keeps in its own node path; a node from
# elsewhere does not look there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- Libraries from Debian's sources, once ------------------------------------------------
deps=$root/build/web-deps
prefix=$deps/prefix
stamp=$prefix/.built-v1
if [[ ! -f $stamp ]]; then
    start=$SECONDS
    rm -rf "$deps"
    mkdir -p "$deps/src" "$prefix/include" "$prefix/lib"
    (cd "$deps/src" && apt-get source -q libsdl2 bullet imgui 2>&1 | grep -v "^dpkg-source: info" || true)
    sdl=$(find "$deps/src" -maxdepth 1 -type d -name 'libsdl2-2*' | head -1)
    bullet=$(find "$deps/src" -maxdepth 1 -type d -name 'bullet-3*' | head -1)
    imgui=$(find "$deps/src" -maxdepth 1 -type d -name 'imgui-1*' | head -1)
    [[ -d $sdl && -d $bullet && -d $imgui ]] || { echo "web: apt-get source did not unpack libsdl2, bullet and imgui" >&2; exit 1; }

    # SDL2 with its own emscripten backend, static, without threads (the page has none).
    emcmake cmake -S "$sdl" -B "$deps/sdl2-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_THREADS=OFF >"$deps/sdl2-configure.log"
    cmake --build "$deps/sdl2-build"
    cmake --install "$deps/sdl2-build" >/dev/null

    # Bullet: only the three libraries the game links, in float as Debian's native build.
    emcmake cmake -S "$bullet" -B "$deps/bullet-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
        -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=OFF >"$deps/bullet-configure.log"
    cmake --build "$deps/bullet-build" --target LinearMath BulletCollision BulletDynamics
    for lib in LinearMath BulletCollision BulletDynamics; do
        cp "$(find "$deps/bullet-build" -name "lib$lib.a" | head -1)" "$prefix/lib/"
    done
    mkdir -p "$prefix/include/bullet"
    (cd "$bullet/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)

    # Dear ImGui is compiled by the game's build (it needs the game's GL flavour): keep the
    # sources where that build finds them.
    mkdir -p "$prefix/imgui/backends"
    cp "$imgui"/*.cpp "$imgui"/*.h "$prefix/imgui/"
    cp "$imgui"/backends/imgui_impl_opengl3* "$prefix/imgui/backends/"

    # Header-only libraries: the host's packages.
    cp -r /usr/include/glm /usr/include/nlohmann "$prefix/include/"
    cp /usr/include/stb/stb_image_write.h "$prefix/include/"

    # GoogleTest for the game-logic suites under node.
    emcmake cmake -S /usr/src/googletest -B "$deps/gtest-build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >"$deps/gtest-configure.log"
    cmake --build "$deps/gtest-build"
    cmake --install "$deps/gtest-build" >/dev/null
    touch "$stamp"
    echo "web: libraries built in $((SECONDS - start)) s into $prefix"
fi

# --- The game --------------------------------------------------------------------------------
cmake --preset web >/dev/null
cmake --build --preset web --target tombwright
echo "web: the page is in build/web/ ($(du -sh build/web | cut -f1))"
if ((build_only)); then
    exit 0
fi
exec node scripts/serve-web.mjs build/web "$port"
