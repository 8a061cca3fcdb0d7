"""`python3 -m druvel_build windows|web|release [options]`: runs one command (see each module)."""
import sys

from . import release, web, windows

COMMANDS = {"windows": windows.main, "web": web.main, "release": release.main}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.exit(f"usage: python3 -m druvel_build {{{','.join(COMMANDS)}}} [options]")
    sys.exit(COMMANDS[sys.argv[1]](sys.argv[2:]))
