#!/usr/bin/env python3
"""Writes bmp_reference.txt: the pels that independent decoders (Pillow, cross-checked with
ImageMagick's convert) give for the OS/2 bitmap files of the shared test corpus.

Run once by hand when the corpus changes (needs Debian's imagemagick and python3-pil); the tests
read only the generated text. Usage: make_bmp_reference.py CORPUS_DIR > bmp_reference.txt

Each line: path display verdict [width height [fnv1a64 samples...]]. The verdict is "ok" for a
file the OS/2 format allows (information header 12 or 16..64 bytes, one plane, 1/4/8/24 bits,
no compression, bottom-up rows, RGB colour encoding, pel data inside the file) and "refused"
otherwise; "drawn" for an allowed file without reference pels (pel values past the colour
table, on which the decoders disagree). The hash is FNV-1a 64 over the pels' R, G, B bytes, bottom row first; samples are
x,y=RRGGBB with y counted from the bottom. For arrays the entry is chosen for the display
WIDTHxHEIGHTxBITS by the selection rule of the module's loader, then cut out as a single file
for the decoders. Every file goes to the decoders in the Windows form (see single_image).
"""
import io
import os
import struct
import subprocess
import sys

DISPLAYS = [(1024, 768, 24), (1024, 768, 8), (800, 600, 24), (640, 480, 4), (640, 480, 1)]


def u16(b, o):
    return struct.unpack_from('<H', b, o)[0] if o + 2 <= len(b) else None


def u32(b, o):
    return struct.unpack_from('<I', b, o)[0] if o + 4 <= len(b) else None


def header_info(b, h):
    """Fields of the information header at h, or None when it is not one the format allows."""
    cbfix = u32(b, h)
    if cbfix is None:
        return None
    if cbfix == 12:
        if h + 12 > len(b):
            return None
        cx, cy, planes, bits = struct.unpack_from('<HHHH', b, h + 4)
        comp = used = rec = enc = 0
        entry = 3
    elif 16 <= cbfix <= 64:
        if h + cbfix > len(b):
            return None
        cx, cy, planes, bits = struct.unpack_from('<IIHH', b, h + 4)
        comp = u32(b, h + 16) if cbfix >= 20 else 0
        used = u32(b, h + 32) if cbfix >= 36 else 0
        rec = u16(b, h + 44) if cbfix >= 46 else 0
        enc = u32(b, h + 56) if cbfix >= 60 else 0
        entry = 4
    else:
        return None
    if planes != 1 or cx == 0 or cy == 0 or bits not in (1, 4, 8, 24):
        return None
    if comp != 0 or rec != 0 or enc != 0:
        return None
    if cx > 32768 or cy > 32768 or cx * cy > 64 * 1024 * 1024:
        return None
    colors = 0
    if bits <= 8:
        if used > (1 << bits):
            return None
        colors = used or (1 << bits)
    return dict(cbfix=cbfix, cx=cx, cy=cy, bits=bits, entry=entry, colors=colors)


def single_image(b, fh):
    """A Windows bitmap file (40-byte header, 4-byte colour table) with the pels of the OS/2
    file header at fh, or None if the format does not allow it. Both decoders read that form
    alike, whereas they disagree on some OS/2 header sizes (ImageMagick misplaces the colour
    table after a 64-byte header; Pillow reads neither 16- nor 36-byte headers)."""
    info = header_info(b, fh + 14)
    off_bits = u32(b, fh + 10)
    if info is None or off_bits is None:
        return None
    # The old header's table always has 2^bits entries (read even where the file's pel data
    # begins earlier), the new header's cclrUsed or 2^bits.
    count = info['colors']
    table_at = fh + 14 + info['cbfix']
    if table_at + count * info['entry'] > len(b):
        return None
    row = (info['cx'] * info['bits'] + 31) // 32 * 4
    if off_bits + row * info['cy'] > len(b):
        return None
    table = b''.join(b[table_at + i * info['entry']:table_at + i * info['entry'] + 3] + b'\0'
                     for i in range(count))
    head = struct.pack('<IiiHHIIiiII', 40, info['cx'], info['cy'], 1, info['bits'], 0, 0, 0, 0,
                       count, 0)
    data = b[off_bits:off_bits + row * info['cy']]
    off = 14 + len(head) + len(table)
    return b'BM' + struct.pack('<IhhI', off + len(data), 0, 0, off) + head + table + data


def choose_entry(b, disp):
    cx, cy, bits = disp
    first = first_any = last_any = first_spec = last_spec = None
    off, seen = 0, set()
    while off not in seen and len(seen) < 4096:
        seen.add(off)
        nxt, dx, dy, typ, cbfix = u32(b, off + 6), u16(b, off + 10), u16(b, off + 12), \
            u16(b, off + 14), u32(b, off + 28)
        if None in (nxt, dx, dy, typ, cbfix):
            break
        usable = typ == 0x4D42 and cbfix in (12, 64)
        if usable:
            w = u16(b, off + 32) if cbfix == 12 else u32(b, off + 32)
            bpp = u16(b, off + 38) if cbfix == 12 else u16(b, off + 42)
            usable = w not in (None, 0) and bpp is not None
        if usable:
            first = off if first is None else first
            if dx == 0 and dy == 0:
                first_any = off if first_any is None else first_any
                if bpp <= bits:
                    last_any = off
            elif cx >= dx and cy >= dy:
                first_spec = off if first_spec is None else first_spec
                if bpp <= bits:
                    last_spec = off
        if nxt == 0:
            break
        off = nxt
    for c in (last_spec, first_spec, last_any, first_any, first):
        if c is not None:
            return c
    return None


def indexes_past_table(image):
    """Whether a pel of the Windows-form file indexes past its colour table."""
    w, h, _, bits = struct.unpack_from('<iiHH', image, 18)
    colors = u32(image, 46)
    if bits > 8:
        return False
    off = u32(image, 10)
    row = (w * bits + 31) // 32 * 4
    for y in range(h):
        for x in range(w):
            bit = x * bits
            byte = image[off + y * row + bit // 8]
            value = (byte >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
            if value >= colors:
                return True
    return False


def decode_pillow(image):
    from PIL import Image
    im = Image.open(io.BytesIO(image))
    im.load()
    w, h = im.size
    return w, h, im.convert('RGB').tobytes()  # rows top first


def decode_imagemagick(image):
    out = subprocess.run(['/usr/bin/convert', 'bmp:-', '-depth', '8', 'rgb:-'], input=image,
                         capture_output=True, check=True).stdout
    return out  # rows top first


def line(path, disp, image):
    if image is None:
        return '%s %s refused' % (path, disp), None
    w, h = struct.unpack_from('<ii', image, 18)
    if indexes_past_table(image):
        # The decoders disagree on pel values past the colour table (Pillow shows greys,
        # ImageMagick refuses the file): only the size is kept.
        return '%s %s drawn %d %d' % (path, disp, w, h), 'indexes past the colour table'
    try:
        w, h, top_first = decode_pillow(image)
    except Exception:
        # Allowed by the format but refused by the decoder (pel values past the colour
        # table): no reference pels, only the size.
        return '%s %s drawn %d %d' % (path, disp, w, h), 'pillow: refused'
    try:
        note = 'imagemagick: ' + ('same' if decode_imagemagick(image) == top_first else 'DIFFERS')
    except subprocess.CalledProcessError:
        note = 'imagemagick: refused'
    rows = [top_first[(h - 1 - y) * w * 3:(h - y) * w * 3] for y in range(h)]
    pels = b''.join(rows)
    hsh = 0xcbf29ce484222325
    for byte in pels:
        hsh = ((hsh ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    pts = {(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1), (w // 2, h // 2)}
    for k in range(1, 8):
        pts.add(((k * 7919) % w, (k * 104729) % h))
    samples = ' '.join('%d,%d=%s' % (x, y, pels[(y * w + x) * 3:(y * w + x) * 3 + 3].hex())
                       for x, y in sorted(pts))
    return '%s %s ok %d %d %016x %s' % (path, disp, w, h, hsh, samples), note


def main():
    root = sys.argv[1]
    print('# Generated by make_bmp_reference.py (Pillow, checked with ImageMagick); do not edit.')
    for folder in ('bmpsuite/g', 'bmpsuite/q', 'bmpsuite/b', 'bmpsuite/x', 'single', 'arrays'):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            path = folder + '/' + name
            b = open(os.path.join(root, path), 'rb').read()
            if b[:2] == b'BA':
                for d in DISPLAYS:
                    entry = choose_entry(b, d)
                    image = single_image(b, entry + 14) if entry is not None else None
                    text, note = line(path, '%dx%dx%d' % d, image)
                    print(text + ('' if note is None else '  # ' + note))
            else:
                image = single_image(b, 0) if b[:2] == b'BM' else None
                text, note = line(path, '-', image)
                print(text + ('' if note is None else '  # ' + note))


if __name__ == '__main__':
    main()
