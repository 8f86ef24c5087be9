#!/usr/bin/env python3
"""scenario_check.py: runs one kymobar scenario in a fresh folder and checks its event log and
snapshots against the directives written as comments in the scenario file:

  #bmp NAME W H RRGGBB...          write an OS/2 24-bit bitmap file (pels bottom row first)
  #expect-seq EV [key=value ...]   the next matching event after the previous match
  #expect-none EV [key=value ...]  no such event between the previous and the next match
  #expect-count N EV [key=...]     exactly N such events in the whole log
  #pel FILE X Y RRGGBB             pel (X, Y) of a snapshot, origin bottom-left as on screen
  #pels FILE X0 X1 Y0 Y1 RRGGBB    every pel of that inclusive rectangle

A value `key=text` must equal the event's value (numbers by their decimal text); `key~=text` must
be contained in it. Values may be quoted as in a shell.
"""
import argparse
import json
import os
import shlex
import shutil
import struct
import subprocess
import sys
import zlib


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def write_bmp(path, w, h, colours):
    """A single OS/2 bitmap: BITMAPFILEHEADER with the 12-byte BITMAPINFOHEADER, 24 bits."""
    row = (w * 3 + 3) & ~3
    pels = bytearray()
    for y in range(h):
        line = bytearray()
        for x in range(w):
            c = int(colours[y * w + x], 16)
            line += bytes([c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF])
        pels += line + bytes(row - len(line))
    off = 14 + 12
    data = struct.pack("<2sIhhI", b"BM", off + len(pels), 0, 0, off)
    data += struct.pack("<IHHHH", 12, w, h, 1, 24) + pels
    with open(path, "wb") as f:
        f.write(data)


def read_png(path):
    """Decodes an 8-bit RGB or RGBA, non-interlaced PNG: returns (width, height, rows top-down)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is not a PNG file")
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    w, h, depth, ctype, _, _, interlace = ihdr
    if depth != 8 or ctype not in (2, 6) or interlace:
        fail("%s: unsupported PNG format (depth %d, colour type %d)" % (path, depth, ctype))
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 0xFF
        rows.append([(line[x * bpp] << 16) | (line[x * bpp + 1] << 8) | line[x * bpp + 2]
                     for x in range(w)])
        prev = line
    return w, h, rows


def matches(ev, name, conds):
    if ev.get("ev") != name:
        return False
    for cond in conds:
        if "~=" in cond:
            key, want = cond.split("~=", 1)
            if key not in ev or want not in str(ev[key]):
                return False
        else:
            key, want = cond.split("=", 1)
            if key not in ev:
                return False
            got = ev[key]
            if isinstance(got, bool):
                got = "true" if got else "false"
            if str(got) != want:
                return False
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--kymobar", required=True)
    ap.add_argument("--scenario", required=True)
    ap.add_argument("--workdir", required=True)
    args = ap.parse_args()

    shutil.rmtree(args.workdir, ignore_errors=True)
    os.makedirs(args.workdir)
    directives = []
    with open(args.scenario, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if line.startswith("#") and len(line) > 1 and line[1] in "bep":
                words = shlex.split(line[1:])
                if words and words[0] in ("bmp", "expect-seq", "expect-none", "expect-count",
                                          "pel", "pels"):
                    directives.append((number, words))
    for number, words in directives:
        if words[0] == "bmp":
            write_bmp(os.path.join(args.workdir, words[1]), int(words[2]), int(words[3]),
                      words[4:])

    log = os.path.join(args.workdir, "events.log")
    if not os.access(args.kymobar, os.X_OK):
        fail("kymobar is not built: " + args.kymobar)
    run = subprocess.run([args.kymobar, "--headless", "--scenario", args.scenario, "--log", log],
                         cwd=args.workdir, capture_output=True, text=True, errors="replace",
                         timeout=120)
    if run.returncode != 0:
        fail("kymobar exited with %d\n%s%s" % (run.returncode, run.stdout, run.stderr))
    with open(log, encoding="utf-8") as f:
        events = [json.loads(line) for line in f if line.strip()]

    def show(i):
        return json.dumps(events[i]) if i < len(events) else "(end of log)"

    pos, pending_none = 0, []
    for number, words in directives:
        kind = words[0]
        if kind == "expect-seq":
            name, conds = words[1], words[2:]
            i = pos
            while i < len(events) and not matches(events[i], name, conds):
                i += 1
            if i == len(events):
                fail("line %d: no event %s after event %d\nlog:\n%s" %
                     (number, " ".join(words[1:]), pos, "\n".join(map(json.dumps, events))))
            for nline, nwords in pending_none:
                for j in range(pos, i):
                    if matches(events[j], nwords[1], nwords[2:]):
                        fail("line %d: unexpected %s" % (nline, show(j)))
            pending_none = []
            pos = i + 1
        elif kind == "expect-none":
            pending_none.append((number, words))
        elif kind == "expect-count":
            n = sum(1 for e in events if matches(e, words[2], words[3:]))
            if n != int(words[1]):
                fail("line %d: %d events %s, expected %s" % (number, n, " ".join(words[2:]),
                                                              words[1]))
        elif kind in ("pel", "pels"):
            path = os.path.join(args.workdir, words[1])
            w, h, rows = read_png(path)
            if kind == "pel":
                x0 = x1 = int(words[2])
                y0 = y1 = int(words[3])
                want = int(words[4], 16)
            else:
                x0, x1, y0, y1 = map(int, words[2:6])
                want = int(words[6], 16)
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    if not (0 <= x < w and 0 <= y < h):
                        fail("line %d: (%d, %d) outside the %dx%d snapshot" % (number, x, y, w, h))
                    got = rows[h - 1 - y][x]
                    if got != want:
                        fail("line %d: pel (%d, %d) of %s is %06X, expected %06X" %
                             (number, x, y, words[1], got, want))
    for nline, nwords in pending_none:
        for j in range(pos, len(events)):
            if matches(events[j], nwords[1], nwords[2:]):
                fail("line %d: unexpected %s" % (nline, show(j)))
    print("ok: %d directives" % len(directives))


if __name__ == "__main__":
    main()
