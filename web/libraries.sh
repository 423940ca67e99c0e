# The outside libraries of the web build, compiled with emcc from their Debian
# source packages into one install prefix. Sourced by scripts/web-build, which
# keys its cache of the prefix by this file's text, the source versions and
# emcc's version: an edit here builds them again.
#
# Sections: the flags · SDL2 · Box2D · SQLite · zlib · libpng · googletest ·
# all of them

# --- The flags ----------------------------------------------------------------
# Every object of a threaded program must be built for shared memory, so the
# libraries get -pthread as our code does.
web_lib_cflags="-O2 -pthread"
web_lib_cxxflags="-O2 -pthread -fexceptions"

# The upstream release each source package must carry.
# zlib comes before libpng, which is built against it.
web_lib_sources=(libsdl2=2.26.5 box2d=2.4.1 sqlite3=3.40.1 zlib=1.2.13 libpng1.6=1.6.39)

# Configures and builds one CMake project with emcmake into the prefix.
# $1 source folder, $2 build folder, then extra cmake arguments.
web_lib_cmake() {
    local src="$1" out="$2"
    shift 2
    emcmake cmake -S "$src" -B "$out" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$web_prefix" \
        -DCMAKE_C_FLAGS="$web_lib_cflags" \
        -DCMAKE_CXX_FLAGS="$web_lib_cxxflags" \
        -DBUILD_SHARED_LIBS=OFF "$@" >"$out.configure.log" 2>&1 ||
        { tail -30 "$out.configure.log" >&2; return 1; }
    cmake --build "$out" -j "$web_jobs" >"$out.build.log" 2>&1 ||
        { tail -30 "$out.build.log" >&2; return 1; }
    cmake --install "$out" >>"$out.build.log" 2>&1
}

# --- SDL2 -----------------------------------------------------------------------
# Only what the game uses: video, events, audio, timers and threads. Its own
# test programs and the shared library are left out.
web_lib_sdl2() {
    web_lib_cmake "$1" "$web_work/sdl2-build" \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
        -DSDL_THREADS=ON -DSDL_PTHREADS=ON
}

# --- Box2D ----------------------------------------------------------------------
web_lib_box2d() {
    web_lib_cmake "$1" "$web_work/box2d-build" \
        -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
}

# --- SQLite -----------------------------------------------------------------------
# The one-file amalgamation is made on the host (it needs tclsh), then
# compiled with emcc; the package's CMake module finds it by its two paths.
web_lib_sqlite() {
    local src="$1"
    (cd "$src" && ./configure >"$web_work/sqlite-configure.log" 2>&1 && make sqlite3.c >"$web_work/sqlite-make.log" 2>&1) ||
        { tail -30 "$web_work/sqlite-configure.log" "$web_work/sqlite-make.log" >&2; return 1; }
    mkdir -p "$web_prefix/include" "$web_prefix/lib"
    # shellcheck disable=SC2086  # the flags are words
    emcc $web_lib_cflags -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
        -c "$src/sqlite3.c" -o "$web_work/sqlite3.o"
    emar rcs "$web_prefix/lib/libsqlite3.a" "$web_work/sqlite3.o"
    cp "$src/sqlite3.h" "$src/sqlite3ext.h" "$web_prefix/include/"
}

# --- zlib -----------------------------------------------------------------------
# Its own configure script, told to make the static library alone (its CMake
# project always adds a shared one and the example programs).
web_lib_zlib() {
    local src="$1"
    (cd "$src" && CFLAGS="$web_lib_cflags" emconfigure ./configure --static --prefix="$web_prefix" \
        >"$web_work/zlib-configure.log" 2>&1) ||
        { tail -30 "$web_work/zlib-configure.log" >&2; return 1; }
    (cd "$src" && emmake make -j "$web_jobs" libz.a >"$web_work/zlib-build.log" 2>&1 &&
        emmake make install >>"$web_work/zlib-build.log" 2>&1) ||
        { tail -30 "$web_work/zlib-build.log" >&2; return 1; }
}

# --- libpng -----------------------------------------------------------------------
# Against the zlib above, named by its files so that nothing of the host's
# can stand in for it; the static library only, without its test programs.
web_lib_libpng() {
    web_lib_cmake "$1" "$web_work/libpng-build" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON \
        -DZLIB_LIBRARY="$web_prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$web_prefix/include"
}

# --- googletest -------------------------------------------------------------------
# Debian ships its sources, not a build for another target.
web_lib_googletest() {
    web_lib_cmake /usr/src/googletest "$web_work/googletest-build" -Dgtest_disable_pthreads=OFF
}

# --- All of them ------------------------------------------------------------------
# Fetches the source package $1 into $web_work: its newest version, or, when
# a mirror no longer has that one's files (a security update withdrawn from
# it), the newest of the older versions the lists name that can be fetched.
web_lib_fetch_source() {
    local name="$1" version
    local log="$web_work/$name-source.log"
    (cd "$web_work" && apt-get source --only-source "$name" >"$log" 2>&1) && return 0
    while read -r version; do
        echo "web-build: $name's newest source could not be fetched; trying $version" >&2
        (cd "$web_work" && apt-get source --only-source "$name=$version" >>"$log" 2>&1) && return 0
    done < <(apt-cache showsrc --only-source "$name" | sed -n 's/^Version: //p' | sort -V -r -u | tail -n +2)
    tail -20 "$log" >&2
    return 1
}

# Fetches each source package into $web_work and builds it into $web_prefix.
web_build_libraries() {
    mkdir -p "$web_work" "$web_prefix"
    local entry name release folder
    for entry in "${web_lib_sources[@]}"; do
        name="${entry%%=*}"
        release="${entry#*=}"
        folder="$(find "$web_work" -maxdepth 1 -type d -name "*-$release*" | head -1)"
        if [[ -z "$folder" ]]; then
            web_lib_fetch_source "$name" || return 1
            folder="$(find "$web_work" -maxdepth 1 -type d -name "*-$release*" | head -1)"
        fi
        if [[ -z "$folder" ]]; then
            echo "web-build: the Debian source of $name is not release $release" >&2
            return 1
        fi
        echo "web-build: building $name $release with emcc" >&2
        case "$name" in
            libsdl2) web_lib_sdl2 "$folder" ;;
            box2d) web_lib_box2d "$folder" ;;
            sqlite3) web_lib_sqlite "$folder" ;;
            zlib) web_lib_zlib "$folder" ;;
            libpng1.6) web_lib_libpng "$folder" ;;
        esac
    done
    echo "web-build: building googletest with emcc" >&2
    web_lib_googletest
}
