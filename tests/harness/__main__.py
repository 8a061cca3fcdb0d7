"""python3 -m harness reliability close|soak ...: the long runs of harness.reliability."""

import sys

from . import reliability

MODES = {"reliability": reliability.main}

if len(sys.argv) < 2 or sys.argv[1] not in MODES:
    print(f"usage: python3 -m harness {'|'.join(MODES)} ...", file=sys.stderr)
    sys.exit(2)
sys.exit(MODES[sys.argv[1]](sys.argv[2:]))
