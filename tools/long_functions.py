#!/usr/bin/env python3
"""Lists the C++ functions longer than a limit (default 150 lines), longest first.

usage: tools/long_functions.py [--max N] [FOLDER...]   (default: platform host plugin)

A function is a definition that starts in the first column of a line (after any namespace
braces, as this tree writes them) and whose body ends at a closing brace in the first column;
lambdas and local classes count towards the function that holds them. Exit status 1 when one is
found, so that a check can use it.
"""
import argparse
import pathlib
import re
import sys

SOURCE_SUFFIXES = {".cpp", ".cc", ".h", ".hpp"}
NOT_A_FUNCTION = re.compile(r"^(namespace|struct|class|enum|union|extern|typedef|using|template\s*<[^>]*>\s*(struct|class))\b")


def strip_comments_and_strings(text):
    """The text with comments, strings and character literals blanked (line breaks kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + (m.group(1) if m else "") + '"', i)
            end = n if end < 0 else end + len(m.group(1) if m else "") + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def functions(path):
    """(name, first line, line count) of each function defined in the file."""
    lines = strip_comments_and_strings(path.read_text(errors="replace")).split("\n")
    found = []
    start = None
    header = ""
    header_start = 0
    for number, line in enumerate(lines, 1):
        if start is None:
            starts = line[:1].strip() and not line.startswith(("}", "#"))
            if starts or (header and line.strip()):
                if not header:
                    header_start = number
                header = line if not header else header + " " + line
                if line.rstrip().endswith("{"):
                    if not NOT_A_FUNCTION.match(header) and "(" in header and "=" not in header.split("(")[0]:
                        start = header_start
                        name = header.split("(")[0].split()[-1] if header.split("(")[0].split() else "?"
                    header = ""
                elif line.rstrip().endswith((";", "}")):
                    header = ""
            else:
                header = ""
        elif line.startswith("}"):
            found.append((name, start, number - start + 1))
            start = None
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--max", type=int, default=150)
    parser.add_argument("folders", nargs="*", default=["platform", "host", "plugin"])
    args = parser.parse_args()
    long_ones = []
    for folder in args.folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                for name, first, count in functions(path):
                    if count > args.max:
                        long_ones.append((count, f"{path}:{first}", name))
    for count, where, name in sorted(long_ones, reverse=True):
        print(f"{count:5d}  {where}  {name}")
    return 1 if long_ones else 0


if __name__ == "__main__":
    sys.exit(main())
