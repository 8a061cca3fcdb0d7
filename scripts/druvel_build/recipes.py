"""How the game's libraries are built for the other systems it ships on, from Debian's own source
packages: 64-bit Windows with MinGW-w64 (target mingw) and the web with Emscripten (target web).

Each library is described once (LIBRARIES): its source package, the package that fixes its
version, and per target the step that configures, builds and installs it, with its options. A
step is a frozen dataclass: its fields are its options, its class's code is how it runs, and both
go into the cache key of the target it serves (library_cache.recipe_description), so changing a
library's options or steps for one target builds that target's libraries again."""
import concurrent.futures
import functools
import inspect
import shutil
import subprocess
import sys
from collections.abc import Mapping
from dataclasses import dataclass, field
from pathlib import Path

from .console import Failure, run_logged


@dataclass(frozen=True)
class Target:
    name: str             # mingw or web; also the name of its cache folder
    toolchain: str        # the CMake toolchain file, in the clone
    prefix_variable: str  # the variable through which the toolchain file finds the libraries
    compiler: str         # the compiler whose version goes into the key
    compiler_package: str  # the package whose version goes into the key
    words: str            # for progress lines


MINGW = Target("mingw", "cmake/mingw-w64.cmake", "DRUVEL_MINGW_PREFIX",
               "x86_64-w64-mingw32-g++-posix", "mingw-w64-x86-64-dev", "for MinGW")
WEB = Target("web", "cmake/emscripten.cmake", "DRUVEL_WEB_PREFIX", "emcc", "emscripten",
             "with Emscripten")


@dataclass(frozen=True)
class Build:
    """One library being built: its unpacked source tree (Debian's patches applied) and where it
    installs."""

    tree: Path
    prefix: Path
    toolchain: Path
    jobs: int

    def beside(self, suffix: str) -> Path:
        """A folder or log beside the tree, kept there for a failed build to be looked at."""
        return self.tree.with_name(self.tree.name + suffix)


class Step:
    """What every step can do besides its own work."""

    def write_pkgconfig(self, build: Build, name: str, lines: list[str]) -> None:
        folder = build.prefix / "lib/pkgconfig"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"{name}.pc").write_text(f"prefix={build.prefix}\n" + "\n".join(lines) + "\n")

    def write_package_file(self, build: Build, package: str, target: str, kind: str, heading: str,
                           properties: list[str]) -> None:
        """A CMake package file for find_package(package) of a library installed without one:
        the imported target of the kind (STATIC, INTERFACE) with the target properties (paths
        relative to the file, so the prefix can move)."""
        folder = build.prefix / f"lib/cmake/{package}"
        folder.mkdir(parents=True, exist_ok=True)
        lines = [f"# {heading}", f"if(NOT TARGET {target})", f"  add_library({target} {kind} IMPORTED)",
                 f"  set_target_properties({target} PROPERTIES",
                 *(f"    {line}" for line in properties[:-1]), f"    {properties[-1]})", "endif()"]
        (folder / f"{package}Config.cmake").write_text("\n".join(lines) + "\n")


@dataclass(frozen=True)
class CMakeProject(Step):
    """A CMake project, configured with the target's toolchain, built and installed as static
    libraries. "{prefix}" in an option stands for the prefix."""

    options: tuple[str, ...] = ()

    def __call__(self, build: Build) -> None:
        folder = build.beside("-build")
        options = [option.format(prefix=build.prefix) for option in self.options]
        run_logged(["cmake", "-S", build.tree, "-B", folder, "-G", "Ninja",
                    f"-DCMAKE_TOOLCHAIN_FILE={build.toolchain}", "-DCMAKE_BUILD_TYPE=Release",
                    f"-DCMAKE_INSTALL_PREFIX={build.prefix}", "-DBUILD_SHARED_LIBS=OFF", *options],
                   build.beside("-build.configure.log"))
        run_logged(["cmake", "--build", folder, "-j", str(build.jobs)], build.beside("-build.build.log"))
        run_logged(["cmake", "--install", folder], build.beside("-build.install.log"))


@dataclass(frozen=True)
class ZlibStaticTarget(Step):
    """zlib's CMake build, of the static library's target alone (the whole build would also make
    the DLL and examples), installed by hand with a pkg-config file."""

    def __call__(self, build: Build) -> None:
        folder, log = build.beside("-build"), build.beside(".log")
        run_logged(["cmake", "-S", build.tree, "-B", folder, "-G", "Ninja",
                    f"-DCMAKE_TOOLCHAIN_FILE={build.toolchain}", "-DCMAKE_BUILD_TYPE=Release",
                    f"-DCMAKE_INSTALL_PREFIX={build.prefix}"], log)
        run_logged(["cmake", "--build", folder, "-j", str(build.jobs), "--target", "zlibstatic"], log)
        (build.prefix / "lib").mkdir(parents=True, exist_ok=True)
        (build.prefix / "include").mkdir(parents=True, exist_ok=True)
        shutil.copyfile(folder / "libzlibstatic.a", build.prefix / "lib/libz.a")
        shutil.copyfile(build.tree / "zlib.h", build.prefix / "include/zlib.h")
        shutil.copyfile(folder / "zconf.h", build.prefix / "include/zconf.h")
        header = (build.tree / "zlib.h").read_text()
        version = header.split('#define ZLIB_VERSION "', 1)[1].split('"', 1)[0]
        self.write_pkgconfig(build, "zlib", [
            "libdir=${prefix}/lib", "includedir=${prefix}/include", "", "Name: zlib",
            "Description: zlib compression library", f"Version: {version}",
            "Libs: -L${libdir} -lz", "Cflags: -I${includedir}"])


@dataclass(frozen=True)
class ZlibConfigure(Step):
    """zlib's own configure script, for Emscripten: zlib's CMake build needs a file that Debian's
    source package leaves out."""

    def __call__(self, build: Build) -> None:
        log = build.beside(".log")
        run_logged(["emconfigure", "./configure", "--static", f"--prefix={build.prefix}"], log, build.tree)
        run_logged(["emmake", "make", "-j", str(build.jobs), "libz.a"], log, build.tree)
        run_logged(["emmake", "make", "install"], log, build.tree)


@dataclass(frozen=True)
class Headers(Step):
    """A header-only library: its folder of headers under include/."""

    folder: str

    def __call__(self, build: Build) -> None:
        shutil.copytree(build.tree / "include" / self.folder, build.prefix / "include" / self.folder,
                        dirs_exist_ok=True)


@dataclass(frozen=True)
class SpdlogHeaders(Headers):
    """spdlog's headers and a package file for find_package(spdlog) that gives spdlog::spdlog with
    the header-only switches (fmt header-only too)."""

    folder: str = "spdlog"

    def __call__(self, build: Build) -> None:
        super().__call__(build)
        self.write_package_file(build, "spdlog", "spdlog::spdlog", "INTERFACE", "spdlog and fmt, header-only.", [
            'INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include"',
            'INTERFACE_COMPILE_DEFINITIONS "SPDLOG_HEADER_ONLY;SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY"'])


@dataclass(frozen=True)
class Sdl2WithGlesHeaders(CMakeProject):
    """SDL's CMake build, then SDL's copy of the Khronos OpenGL ES 2.0 headers for the game's GL
    function table: every entry point is looked up at run time, so glesv2 has no library."""

    def __call__(self, build: Build) -> None:
        super().__call__(build)
        for folder in ("GLES2", "KHR"):
            shutil.copytree(build.tree / "src/video/khronos" / folder, build.prefix / "include" / folder,
                            dirs_exist_ok=True)
        self.write_pkgconfig(build, "glesv2", [
            "includedir=${prefix}/include", "", "Name: glesv2", "Description: OpenGL ES 2.0 headers",
            "Version: 2.0", "Cflags: -I${includedir}"])


@dataclass(frozen=True)
class Sdl2FromSources(Step):
    """SDL compiled straight from its sources with the configuration it ships for Emscripten
    (include/SDL_config_emscripten.h): its CMake configuration runs some hundred checks, each a
    compiler run, and took 10 to 11 minutes here. The folders of src/ compiled: the common code,
    and the backends that configuration names. Emscripten's own OpenGL ES 2.0 headers serve the
    game's GL function table."""

    source_dirs: tuple[str, ...]

    def __call__(self, build: Build) -> None:
        objects, log = build.beside("-objects"), build.beside(".log")
        objects.mkdir()
        sources = [path for folder in self.source_dirs
                   for path in sorted((build.tree / "src" / folder).glob("*.c"))]

        def compile_one(source: Path) -> subprocess.CompletedProcess:
            name = str(source.relative_to(build.tree / "src")).replace("/", "_")
            return subprocess.run(["emcc", "-O2", "-c", f"-I{build.tree / 'include'}", "-DNDEBUG",
                                   str(source), "-o", str(objects / f"{name}.o")],
                                  capture_output=True, text=True)

        with concurrent.futures.ThreadPoolExecutor(max_workers=build.jobs) as pool:
            failed = [result for result in pool.map(compile_one, sources) if result.returncode != 0]
        if failed:
            log.write_text("".join(result.stderr for result in failed))
            errors = [line for line in log.read_text().splitlines() if "error" in line]
            print("\n".join(errors[:20]), file=sys.stderr)
            raise Failure(f"{len(failed)} of SDL's sources did not compile (log: {log})")
        for folder in ("lib", "include/SDL2"):
            (build.prefix / folder).mkdir(parents=True, exist_ok=True)
        subprocess.run(["emar", "rcs", str(build.prefix / "lib/libSDL2.a"),
                        *sorted(str(path) for path in objects.glob("*.o"))], check=True)
        for header in (build.tree / "include").glob("*.h"):
            shutil.copy(header, build.prefix / "include/SDL2")
        self.write_package_file(build, "SDL2", "SDL2::SDL2", "STATIC", "SDL 2 for Emscripten, static.", [
            'IMPORTED_LOCATION "${CMAKE_CURRENT_LIST_DIR}/../../libSDL2.a"',
            'INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_CURRENT_LIST_DIR}/../../../include/SDL2"'])
        self.write_pkgconfig(build, "glesv2", [
            "", "Name: glesv2", "Description: OpenGL ES 2.0 (WebGL 1)", "Version: 2.0", "Cflags:"])


def both(step: Step) -> dict[str, Step]:
    return {MINGW.name: step, WEB.name: step}


@dataclass(frozen=True)
class Library:
    source: str     # the source package
    package: str    # the binary package whose version it is built at
    steps: Mapping[str, Step] = field(hash=False)  # per target name
    # The game's libraries are of the versions of the installed -dev packages, so that every
    # system's game uses the same ones; GoogleTest, which the Linux game does not need installed,
    # of the version apt would install, which the Linux tests are built with.
    installed: bool = True


PNG_OPTIONS = ("-DPNG_SHARED=OFF", "-DPNG_STATIC=ON", "-DPNG_TESTS=OFF", "-DPNG_EXECUTABLES=OFF",
               "-DSKIP_INSTALL_PROGRAMS=ON")

# In build order.
LIBRARIES = (
    Library("zlib", "zlib1g-dev", {MINGW.name: ZlibStaticTarget(), WEB.name: ZlibConfigure()}),
    # On the web libpng's SIMD filters (written for SSE, NEON and the like) give way to the plain
    # C ones, and it is pointed at the zlib built before it.
    Library("libpng1.6", "libpng-dev", {
        MINGW.name: CMakeProject(PNG_OPTIONS + ("-DSKIP_INSTALL_FILES=OFF",)),
        WEB.name: CMakeProject(PNG_OPTIONS + ("-DPNG_HARDWARE_OPTIMIZATIONS=OFF",
                                              "-DZLIB_LIBRARY={prefix}/lib/libz.a",
                                              "-DZLIB_INCLUDE_DIR={prefix}/include"))}),
    Library("libogg", "libogg-dev", both(CMakeProject(("-DINSTALL_DOCS=OFF", "-DBUILD_TESTING=OFF")))),
    Library("libvorbis", "libvorbis-dev", both(CMakeProject(("-DBUILD_TESTING=OFF",)))),
    Library("fmtlib", "libfmt-dev", both(Headers("fmt"))),
    Library("spdlog", "libspdlog-dev", both(SpdlogHeaders())),
    # Without POSIX threads: on Windows GoogleTest uses its own Windows threading (not
    # winpthreads), which the headers assume; on the web the unit tests run in Node.js, where the
    # page's program has no threads.
    Library("googletest", "libgtest-dev",
            both(CMakeProject(("-DBUILD_GMOCK=ON", "-DINSTALL_GTEST=ON", "-Dgtest_disable_pthreads=ON"))),
            installed=False),
    Library("libsdl2", "libsdl2-dev", {
        # Only what the game uses: video (windows, OpenGL and OpenGL ES contexts), audio (WASAPI,
        # DirectSound, WinMM, and SDL's disk and dummy drivers for tests), game controllers
        # (XInput, DirectInput, raw input and HID devices, and SDL's virtual controllers for
        # tests), events, threads, timers.
        MINGW.name: Sdl2WithGlesHeaders((
            "-DSDL_SHARED=OFF", "-DSDL_STATIC=ON", "-DSDL_TEST=OFF", "-DSDL2_DISABLE_SDL2MAIN=OFF",
            "-DSDL2_DISABLE_UNINSTALL=ON", "-DSDL_CCACHE=OFF", "-DSDL_RENDER=OFF", "-DSDL_JOYSTICK=ON",
            "-DSDL_HAPTIC=OFF", "-DSDL_HIDAPI=ON", "-DSDL_SENSOR=OFF", "-DSDL_POWER=OFF",
            "-DSDL_LOCALE=OFF", "-DSDL_MISC=OFF", "-DSDL_VULKAN=OFF", "-DSDL_RENDER_D3D=OFF",
            "-DSDL_XINPUT=ON", "-DSDL_OPENGL=ON", "-DSDL_OPENGLES=ON")),
        # Emscripten's video, audio, joystick, power and file system; the disk and dummy audio
        # drivers; generic threads and Unix timers; OpenGL ES 2 for the renderer.
        WEB.name: Sdl2FromSources((
            ".", "atomic", "audio", "audio/disk", "audio/dummy", "audio/emscripten", "cpuinfo",
            "dynapi", "events", "file", "filesystem/emscripten", "haptic", "haptic/dummy",
            "joystick", "joystick/emscripten", "libm", "loadso/dlopen", "locale",
            "locale/emscripten", "misc", "misc/emscripten", "power", "power/emscripten", "render",
            "render/opengles2", "render/software", "sensor", "sensor/dummy", "stdlib", "thread",
            "thread/generic", "timer", "timer/unix", "video", "video/emscripten", "video/yuv2rgb"))}),
)


@functools.cache
def step_code(kind: type) -> str:
    """The code of a kind of step: its class and every class of this module it builds on."""
    return "".join(inspect.getsource(base) for base in kind.__mro__ if base.__module__ == __name__)
