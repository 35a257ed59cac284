"""Waiting for what a program under test does: the journeys on both systems poll with it."""

import time


class Timeout(AssertionError):
    pass


def wait_until(predicate, what, timeout=30.0, interval=0.05):
    """Polls `predicate` until it returns something true, which is returned."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except Exception as error:  # what is polled may not be there yet
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Timeout(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)
