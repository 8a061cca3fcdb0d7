#!/usr/bin/python3
"""The key of the library cache (scripts/druvel_build/library_cache.py): it changes for a target
when one of that target's inputs changes (a library's version, the compiler, the toolchain file, a
recipe option or step of that target) and for nothing else, so that a change rebuilds exactly the
libraries it can affect; and the cache's folder. Pure: no compiler, apt or network."""
import dataclasses
import os
import pathlib
import sys
import unittest
from unittest import mock

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
from druvel_build import library_cache, recipes  # noqa: E402
from druvel_build.recipes import MINGW, WEB  # noqa: E402

VERSIONS = {library.source: "1.0-1" for library in recipes.LIBRARIES}
COMPILER = "x86_64-w64-mingw32-g++-posix (GCC) 12-posix\n10.0.0-3"
TOOLCHAIN = "set(CMAKE_SYSTEM_NAME Windows)\n"


@dataclasses.dataclass(frozen=True)
class Inputs:
    libraries: tuple = recipes.LIBRARIES
    versions: dict = dataclasses.field(default_factory=lambda: dict(VERSIONS))
    compiler: str = COMPILER
    toolchain: str = TOOLCHAIN

    def key(self, target):
        return library_cache.cache_key(self.versions, self.compiler, self.toolchain,
                                       library_cache.recipe_description(self.libraries, target))


def with_step(source, target, change):
    """The libraries with the step of one library for one target changed."""
    def changed(library):
        if library.source != source:
            return library
        steps = dict(library.steps)
        steps[target.name] = change(steps[target.name])
        return dataclasses.replace(library, steps=steps)
    return tuple(changed(library) for library in recipes.LIBRARIES)


def add_option(option):
    return lambda step: dataclasses.replace(step, options=step.options + (option,))


# Each case: what changes, and the targets whose key must change with it (none: the same key).
CASES = {
    "nothing": (Inputs(), set()),
    "a library's version": (Inputs(versions=VERSIONS | {"libogg": "1.0-2"}), {MINGW, WEB}),
    "the compiler": (Inputs(compiler=COMPILER.replace("12-posix", "13-posix")), {MINGW, WEB}),
    "the toolchain file": (Inputs(toolchain=TOOLCHAIN + "set(CMAKE_CROSSCOMPILING ON)\n"), {MINGW, WEB}),
    "libpng's MinGW options": (Inputs(with_step("libpng1.6", MINGW, add_option("-DPNG_DEBUG=ON"))), {MINGW}),
    "libpng's web options": (Inputs(with_step("libpng1.6", WEB, add_option("-DPNG_DEBUG=ON"))), {WEB}),
    "SDL's web sources": (Inputs(with_step("libsdl2", WEB, lambda step: dataclasses.replace(
        step, source_dirs=step.source_dirs[:-1]))), {WEB}),
    "the step that builds zlib for MinGW": (Inputs(with_step("zlib", MINGW, lambda step: recipes.CMakeProject())), {MINGW}),
    "GoogleTest from the installed version": (Inputs(tuple(
        dataclasses.replace(library, installed=True) if library.source == "googletest" else library
        for library in recipes.LIBRARIES)), {MINGW, WEB}),
    "a library left out": (Inputs(recipes.LIBRARIES[:-1]), {MINGW, WEB}),
}


class CacheKey(unittest.TestCase):
    def test_changes_with_its_own_target_inputs_only(self):
        for name, (inputs, changed_targets) in CASES.items():
            for target in (MINGW, WEB):
                with self.subTest(name, target=target.name):
                    changed = inputs.key(target) != Inputs().key(target)
                    self.assertEqual(changed, target in changed_targets)


class CacheRoot(unittest.TestCase):
    def test_folder(self):
        home = pathlib.Path.home()
        cases = [({}, home / ".cache/druvel/mingw"),
                 ({"XDG_CACHE_HOME": "/x"}, pathlib.Path("/x/druvel/mingw")),
                 ({"DRUVEL_CACHE": "/c", "XDG_CACHE_HOME": "/x"}, pathlib.Path("/c/mingw")),
                 ({"DRUVEL_CACHE": "", "XDG_CACHE_HOME": ""}, home / ".cache/druvel/mingw")]
        for environment, expected in cases:
            with self.subTest(environment), mock.patch.dict(os.environ, environment):
                for name in {"DRUVEL_CACHE", "XDG_CACHE_HOME"} - environment.keys():
                    os.environ.pop(name, None)
                self.assertEqual(library_cache.cache_root(MINGW), expected)


if __name__ == "__main__":
    unittest.main()
