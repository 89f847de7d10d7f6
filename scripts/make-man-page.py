#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a man page (plain roff) from a program's --help text, so that the page says what
the program says and a new command or option appears in both at once.

    make-man-page.py PROGRAM --name NAME --summary TEXT --version V --date YYYY-MM-DD
                     --prefix DIR --sections FILE -o OUT.1 [--commands] [--see-also NAME(1) ...]

The help text is read as the programs write it: "Usage:" lines, prose, "Heading:" lines and
option tables ("  --option VALUE   what it does", continued on deeper indented lines).
--commands also runs "PROGRAM help COMMAND" for every command the help lists under
"Commands:" and gives each its own subsection.

The sections a help text does not hold (EXIT STATUS, ENVIRONMENT, FILES, EXAMPLES and more
of the DESCRIPTION) come in roff from --sections, each starting with its ".SH" line; in it
@prefix@ is the installation prefix, so the page names the installed paths.
"""
import argparse
import os
import re
import subprocess
import sys

ITEM = re.compile(r"^ {1,4}(\S.*?) {2,}(\S.*)$")
# An option whose name fills its column: "  --bad-identification answer MWH ..."
LONG_ITEM = re.compile(r"^ {1,4}(-\S+) (\S.*)$")
HEADING = re.compile(r"^([A-Z][A-Za-z ]*):$")


def roff_text(s):
    """Text for a roff text line: backslashes, dashes and quotes escaped; a `name` in
    backticks is set in bold."""
    s = s.replace("\\", "\\e").replace("-", "\\-").replace('"', "\\(dq")
    s = s.replace("'", "\\(aq")
    s = re.sub(r"`([^`]+)`", r"\\fB\1\\fR", s)
    return s.replace("`", "\\(aq")


def text_line(s):
    s = roff_text(s)
    # A line starting with a dot or a quote would be a request.
    return "\\&" + s if s.startswith((".", "'")) else s


def run_help(program, args):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    r = subprocess.run([program, *args], capture_output=True, env=env, timeout=60)
    if r.returncode != 0:
        sys.exit(f"make-man-page: {program} {' '.join(args)} exited with {r.returncode}: "
                 f"{r.stderr.decode(errors='replace')}")
    return r.stdout.decode("utf-8")


def split_usage(text):
    """The "Usage:" lines (without the word) and the rest of the text."""
    lines = text.splitlines()
    usage = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not usage and line.startswith("Usage: "):
            usage.append(line[len("Usage: "):].strip())
        elif usage and line.startswith(" ") and line.strip():
            usage.append(line.strip())
        else:
            break
        i += 1
    return usage, lines[i:]


def body(lines):
    """Roff for help lines: paragraphs, subsection headings and option tables."""
    out = []
    state = None  # None, "para" or "item"
    for raw in lines:
        line = raw.rstrip()
        if not line:
            state = None
            continue
        heading = HEADING.match(line)
        item = ITEM.match(line) or LONG_ITEM.match(line)
        if heading:
            out += [".SS " + roff_text(heading.group(1))]
            state = None
        elif item:
            out += [".TP", text_line(item.group(1).strip()), text_line(item.group(2))]
            state = "item"
        elif state == "item" and line.startswith("     "):
            out.append(text_line(line.strip()))
        else:
            if state != "para":
                out.append(".PP")
            out.append(text_line(line.strip()))
            state = "para"
    return out


def synopsis(name, usage):
    out = [".SH SYNOPSIS"]
    for k, u in enumerate(usage):
        if k:
            out.append(".br")
        rest = u[len(name):].strip() if u.startswith(name) else u
        out.append(f"\\fB{roff_text(name)}\\fR {roff_text(rest)}".rstrip())
    return out


AUTHORS = r"""
.SH AUTHORS
The zarn developers.
.SH LICENSE
zarn is free software: you can redistribute it and/or modify it under the terms of the
GNU General Public License as published by the Free Software Foundation, either version 3
of the License, or (at your option) any later version (GPL\-3.0\-or\-later).
It comes with no warranty.
""".strip().splitlines()


def read_sections(path, prefix, version):
    """The ".SH" sections of a roff file by their names, in file order."""
    sections = {}
    name = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            line = line.replace("@prefix@", prefix).replace("@version@", version)
            if line.startswith(".SH "):
                name = line[4:].strip().strip('"')
                sections[name] = []
            elif name is not None:
                sections[name].append(line)
            elif line.strip() and not line.startswith('.\\"'):
                sys.exit(f"make-man-page: {path}: text before the first .SH")
    return sections


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--name", required=True)
    ap.add_argument("--summary", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("-o", "--output", required=True)
    ap.add_argument("--commands", action="store_true")
    ap.add_argument("--date", required=True)
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--sections", required=True)
    ap.add_argument("--see-also", nargs="*", default=[])
    a = ap.parse_args()

    usage, rest = split_usage(run_help(a.program, ["--help"]))
    commands = []
    if a.commands:
        # The command list is replaced by one subsection per command.
        at = next((i for i, l in enumerate(rest) if l == "Commands:"), len(rest))
        for line in rest[at + 1:]:
            m = re.match(r"^  (\S+)", line)
            if m:
                commands.append(m.group(1))
        rest = rest[:at]

    extra = read_sections(a.sections, a.prefix.rstrip("/") or "/", a.version)
    out = [f'.TH {a.name.upper()} 1 "{a.date}" "zarn {a.version}" "User Commands"',
           ".SH NAME", f"{roff_text(a.name)} \\- {roff_text(a.summary)}"]
    out += synopsis(a.name, usage)
    # The help's opening prose describes the program; its option tables are the options. A
    # help that starts with its options (zarnctl) has only those.
    text = body(rest)
    first = next((i for i, l in enumerate(text) if l in (".TP",) or l.startswith(".SS ")),
                 len(text))
    description, options = text[:first], text[first:]
    if options[:1] == [".SS Options"]:
        options = options[1:]
    description += extra.pop("DESCRIPTION", [])
    if description:
        out += [".SH DESCRIPTION"] + description
    if options:
        out += [".SH OPTIONS"] + options
    if commands:
        out.append(".SH COMMANDS")
        for c in commands:
            cu, crest = split_usage(run_help(a.program, ["help", c]))
            # "zarnctl [--program-dir DIR] show FILE" -> "show FILE"
            line = cu[0] if cu else c
            line = line[line.find(" " + c) + 1:] if (" " + c) in line else c
            out += [".SS " + roff_text(line).replace('"', "\\(dq")]
            out += body(crest)
    for name, lines in extra.items():
        out += [".SH " + name] + lines
    if a.see_also:
        refs = []
        for ref in a.see_also:
            m = re.match(r"^(.*)\((\d)\)$", ref)
            refs.append(f".BR {roff_text(m.group(1))} ({m.group(2)})" if m else roff_text(ref))
        out += [".SH SEE ALSO"] + [r + ("," if k + 1 < len(refs) else "")
                                   for k, r in enumerate(refs)]
    out += AUTHORS

    tmp = a.output + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.replace(tmp, a.output)


if __name__ == "__main__":
    main()
