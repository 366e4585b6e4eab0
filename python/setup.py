"""The package's version is the C API's, stated once in its header."""

import pathlib
import re

from setuptools import setup

HEADER = pathlib.Path(__file__).resolve().parent.parent / "include" / "qelmin.h"


def header_version() -> str:
    text = HEADER.read_text(encoding="utf-8")
    parts = [re.search(rf"^#define QELMIN_VERSION_{part} (\d+)$", text, re.M) for part in ("MAJOR", "MINOR", "PATCH")]
    if not all(parts):
        raise SystemExit(f"setup.py: no version in {HEADER}")
    return ".".join(match.group(1) for match in parts)


setup(version=header_version())
