"""Druvel's build commands for the systems other than the Linux desktop: the Windows build
(windows), the web page (web) and the release (release), with what they share: installing Debian
packages, apt's deb-src entries, Debian's source packages, the recipes of the game's libraries
for MinGW-w64 and Emscripten, their cache, and the Linux reference game.

Run through scripts/windows.sh, scripts/web.sh and scripts/release.sh, with Debian's Python."""
