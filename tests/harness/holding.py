"""Input held for the length of a `with`: a key, a button, a stick leaning."""

import contextlib


@contextlib.contextmanager
def held(begin, end):
    """Runs `begin`, then the `with`'s body, then `end`, whatever the body does."""
    begin()
    try:
        yield
    finally:
        end()
