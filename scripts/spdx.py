#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Keeps the licence line at the top of every source file, script and CMake file.

    scripts/spdx.py          report the files that lack it (exit 1 if any)
    scripts/spdx.py --add    add it to them
"""
import pathlib
import subprocess
import sys

LICENCE = "SPDX-License-Identifier: GPL-3.0-or-later"
ROOT = pathlib.Path(__file__).resolve().parent.parent


def comment_for(path: pathlib.Path) -> str | None:
    name = path.name
    if path.suffix in (".cpp", ".h", ".c"):
        return "// "
    if path.suffix in (".py", ".sh", ".cmake") or name == "CMakeLists.txt":
        return "# "
    if str(path) == ".ci/run":
        return "# "
    return None


def tracked_files() -> list[pathlib.Path]:
    if not (ROOT / ".git").exists():
        # A copy without its history: every file but the builds.
        return sorted(p.relative_to(ROOT) for p in ROOT.rglob("*")
                      if p.is_file() and not p.relative_to(ROOT).parts[0].startswith("build"))
    out = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, check=True,
                         capture_output=True).stdout.decode()
    files = [pathlib.Path(p) for p in out.split("\0") if p]
    # Untracked, not ignored: new files count before they are added.
    out = subprocess.run(["git", "ls-files", "-z", "--others", "--exclude-standard"], cwd=ROOT,
                         check=True, capture_output=True).stdout.decode()
    files += [pathlib.Path(p) for p in out.split("\0") if p]
    return sorted(set(files))


def main() -> int:
    add = "--add" in sys.argv[1:]
    missing = []
    for rel in tracked_files():
        prefix = comment_for(rel)
        full = ROOT / rel
        if prefix is None or not full.is_file():
            continue
        text = full.read_text(encoding="utf-8")
        lines = text.splitlines(keepends=True)
        head = lines[:2] if lines and lines[0].startswith("#!") else lines[:1]
        if any(LICENCE in line for line in head):
            continue
        missing.append(str(rel))
        if add:
            line = prefix + LICENCE + "\n"
            if lines and lines[0].startswith("#!"):
                lines.insert(1, line)
            else:
                lines.insert(0, line)
            full.write_text("".join(lines), encoding="utf-8")
    if missing and not add:
        print("These files lack the line '" + LICENCE + "' at the top:", file=sys.stderr)
        for m in missing:
            print("  " + m, file=sys.stderr)
        print("Add it with: python3 scripts/spdx.py --add", file=sys.stderr)
        return 1
    if add:
        print(f"added the licence line to {len(missing)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
