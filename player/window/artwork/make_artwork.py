#!/usr/bin/env python3
"""Draws the player's artwork (tool-bar buttons, icon, logo) and writes it as
byte tables to ../artwork_data.cpp. The logo text is rendered by ImageMagick
with the Liberation Sans font; everything else is drawn here."""
import bz2
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(width, height, bpp, palette, rows):
    """rows: top-down lists of palette indexes (bpp <= 8) or (r, g, b) tuples."""
    stride = ((width * bpp + 31) // 32) * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bpp == 4:
            for x in range(0, width, 2):
                hi = row[x]
                lo = row[x + 1] if x + 1 < width else 0
                line.append((hi << 4) | lo)
        elif bpp == 8:
            line.extend(row)
        else:
            for r, g, b in row:
                line.extend((b, g, r))
        line.extend(b"\0" * (stride - len(line)))
        data.extend(line)
    table = bytearray()
    for r, g, b in palette:
        table.extend((b, g, r, 0))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(data), 2835, 2835, len(palette), 0)
    off = 14 + len(info) + len(table)
    head = struct.pack("<2sIHHI", b"BM", off + len(data), 0, 0, off)
    return bytes(head + info + table + data)


VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
       (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
       (255, 0, 255), (0, 255, 255), (255, 255, 255)]
GREY, DARK, GREEN, BLUE, RED, BLACK = 7, 8, 2, 4, 1, 0


def toolbar():
    w, h = 48, 15
    rows = [[GREY] * w for _ in range(h)]
    # Play: a triangle pointing right.
    for y in range(2, 13):
        half = 5 - abs(y - 7)
        for x in range(4, 5 + 2 * half):
            rows[y][x] = GREEN
        rows[y][4] = BLACK
    # Pause: two bars.
    for y in range(3, 12):
        for x in (16 + 4, 16 + 5, 16 + 6, 16 + 9, 16 + 10, 16 + 11):
            rows[y][x] = BLUE
    # Stop: a square.
    for y in range(3, 12):
        for x in range(32 + 3, 32 + 12):
            rows[y][x] = RED
    return bmp(w, h, 4, VGA, rows)


def icon():
    size = 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            edge = x in (0, size - 1) or y in (0, size - 1)
            c = (20, 40, 90) if not edge else (10, 20, 40)
            # Film perforations along top and bottom.
            if (y in (2, 3) or y in (28, 29)) and x % 6 in (2, 3):
                c = (230, 230, 230)
            # A play triangle in the middle.
            if 9 <= x <= 24 and abs(y - 16) <= (x - 9) * 8 // 15 and abs(y - 16) <= 8 and x <= 24 - 0:
                if abs(y - 16) <= (24 - x) + 0:
                    c = (250, 200, 40)
            row.append(c)
        rows.append(row)
    return bmp(size, size, 24, [], rows)


def logo():
    w, h = 250, 79
    gray = subprocess.run(
        ["convert", "-size", f"{w}x{h}", "xc:black", "-font", "Liberation-Sans-Bold", "-pointsize", "30",
         "-fill", "white", "-gravity", "center", "-annotate", "+0-10", "Quillmot Player",
         "-font", "Liberation-Sans", "-pointsize", "13", "-annotate", "+0+22", "Open a movie to play it",
         "-depth", "8", "gray:-"], check=True, capture_output=True).stdout
    assert len(gray) == w * h
    # Palette: black to a light blue in 256 steps.
    palette = [(i * 150 // 255, i * 200 // 255, i) for i in range(256)]
    rows = [[gray[y * w + x] for x in range(w)] for y in range(h)]
    data = bmp(w, h, 8, palette, rows)
    assert len(data) == 20986, len(data)
    return bz2.compress(data, 9)


def table(name, data):
    out = [f"extern const unsigned char {name}[] = {{"]
    for i in range(0, len(data), 16):
        out.append("  " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",")
    out.append("};")
    out.append(f"extern const unsigned int {name}Size = {len(data)};")
    return "\n".join(out)


def main():
    parts = ["// The player's own artwork as byte tables, written by artwork/make_artwork.py.",
             "// NOLINTBEGIN", "",
             "// Tool-bar bitmap: 48 x 15, 4 bits per pixel: play, pause, stop.",
             table("kToolBarBitmap", toolbar()), "",
             "// Frame icon: 32 x 32, 24 bits per pixel.",
             table("kFrameIcon", icon()), "",
             "// Logo: a 250 x 79, 8-bit BMP file of 20,986 bytes, bzip2-compressed.",
             table("kLogoBz2", logo()), "", "// NOLINTEND", ""]
    with open(os.path.join(HERE, "..", "artwork_data.cpp"), "w") as f:
        f.write("\n".join(parts))


main()
