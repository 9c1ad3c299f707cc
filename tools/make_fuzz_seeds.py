#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses, <module>/tests/fuzz/<name>/seeds/,
from the project's test data, the test inputs of Debian's Go source packages
(golang-1.19-src, golang-golang-x-net-dev; see tools/test_corpora.h) and small
generated files.

Run from the project's root: python3 tools/make_fuzz_seeds.py
ImageMagick's convert makes the small BMP, GIF and JPEG pictures. Existing
seed folders are replaced; saved crashers are left alone.
"""

import bz2
import glob
import os
import re
import shutil
import struct
import subprocess
import tempfile
import zlib

ROOT = os.getcwd()
GO_SRC = "/usr/share/go-1.19/src"
GO_X_NET = "/usr/share/gocode/src/golang.org/x/net"


def corpus(folder, package):
    if not os.path.isdir(folder):
        raise SystemExit(f"test corpus missing: {folder} (install the Debian package {package}, as scripts/setup.sh does)")
    return folder


PNG = corpus(os.path.join(GO_SRC, "image/png/testdata"), "golang-1.19-src")
PNG_SUITE = os.path.join(PNG, "pngsuite")
IMAGES = corpus(os.path.join(GO_SRC, "image/testdata"), "golang-1.19-src")
BZIP2 = corpus(os.path.join(GO_SRC, "compress/bzip2/testdata"), "golang-1.19-src")
HTML_PAGE = corpus(os.path.join(GO_X_NET, "html/testdata"), "golang-golang-x-net-dev")
HTML_TREES = os.path.join(HTML_PAGE, "webkit")
SESSION = os.path.join(ROOT, "player/movie/tests/data/xrdp_session.qmv")


def seeds_folder(module, name):
    path = os.path.join(ROOT, module, "tests/fuzz", name, "seeds")
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def write(folder, name, data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def copy_small(folder, pattern, limit, prefix=""):
    for path in sorted(glob.glob(pattern)):
        if os.path.getsize(path) <= limit:
            shutil.copy(path, os.path.join(folder, prefix + os.path.basename(path)))


def convert(*args):
    subprocess.run(["convert", *args], check=True)


# --- HTML tokenizer: one byte picks the code page (see html_tokenizer.cpp) ---

CODE_PAGES = [1251, 1252, 866, 1250, 1253, 932, 936, 949, 950, 1361, 65001]

PAGES = {
    "plain.htm": (1251, "<html><head><title>T</title></head><body bgcolor=#ffffff>"
                        "<h1 align=center>Catalog</h1><p>Text &amp; more&nbsp;&#1055;&#x41F;&copy;</p>"
                        "<a href=\"page2.htm\" target=_blank>next</a><br><img src=a.gif width=10 height=\"20\"></body></html>"),
    "include.htm": (1251, "<p>before<!--#include file=\"part.htm\" title='a &lt;b&gt;'-->after"
                          "<!--#echo var=x--><!--#nested x=\"<!--#include y=z-->\"--></p>"),
    "include_deep.htm": (1252, "<!--#a x=\"<!--#b y='<!--#c z=q-->'-->\"--><b>x</b>"),
    "script_textarea.htm": (1251, "<script language=JavaScript name=s>if (a < b) { x = '</p>'; }<!-- c --></script>"
                                  "<textarea name=t rows=3 cols=20>line one\r\nline <b>two</b>\n</textarea><p>end"),
    "table_form.htm": (1251, "<table border=1 cellpadding=2 width=\"50%\"><tr><td colspan=2 rowspan=3 nowrap>a<td>b"
                             "</table><form action=x method=post><input type=text name=n value=\"v\" size=5 maxlength=9>"
                             "<select name=s><option selected>1<option>2</select><input type=checkbox checked></form>"),
    "style_element.htm": (1251, "<style><!-- p.x { color: red; font: bold 12pt Arial } a:hover {color:#00f} --></style>"
                                "<p class=x id=y style=\"margin-left: 2em\">styled</p><span style='color:rgb(1,2,3)'>s</span>"),
    "comments.htm": (1251, "<!-- a -- -- b --><!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><! odd >"
                           "<!---->x<!--->y<!-- unterminated"),
    "cp1251.htm": (1251, "<p>\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0! &laquo;\xc0\xe1\xe2&raquo;</p>"),
    "cp866.htm": (866, "<p>\x8f\xe0\xa8\xa2\xa5\xe2 \xac\xa8\xe0</p>"),
    "utf8_bom.htm": (1251, "\xef\xbb\xbf<p>\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x82\xac &#8364;</p>"),
    "utf8.htm": (65001, "<meta charset=utf-8><p>\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80 \xc3\x28 \xe2\x82</p>"),
    "shift_jis.htm": (932, "<p>\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd \x83\x65\x83\x58\x83\x67 \x81</p>"),
    "iso2022jp.htm": (1251, "<p>a\x1b$B$3$s$K$A$O\x1b(B b \x1b$B\x80\x21\x1b(J c</p>"),
    "euc_jp.htm": (1251, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">"
                         "<p>\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf \x8e\xb1 \x8f\xb0\xa1</p>"),
    "gbk.htm": (936, "<p>\xc4\xe3\xba\xc3 \x81\x40 \xff</p>"),
    "big5.htm": (950, "<p>\xa7\x41\xa6\x6e \xf9\xfe</p>"),
    "korean.htm": (949, "<p>\xbe\xc8\xb3\xe7 \x81\x41</p>"),
    "johab.htm": (1361, "<p>\x88\x61\xd0\x65</p>"),
    "entities.htm": (1252, "&lt;&gt;&amp;&quot;&#39;&#x27;&#0;&#99999999;&#xFFFFFF;&notin;&notit;&ampx&#;&#x;&eacute&EACUTE;"),
    "attributes.htm": (1251, "<p align=\"left\" x=y z='w' q = \"r\" empty= novalue a=\"unterminated>"
                             "<font size=+2 color=red face=\"Arial, Helvetica\">f</font><hr size=0 width=200%>"),
    "pre_lines.htm": (1251, "<pre>\ta\tb\r\n\r\nc\rd\n</pre><listing>x</listing><xmp><b>raw</b></xmp><plaintext>rest"),
    "frames.htm": (1251, "<frameset rows=\"50%,*\"><frame src=a.htm name=top><frameset cols=\"1*,2*\">"
                         "<frame src=b.htm><frame src=c.htm></frameset></frameset><noframes>no</noframes>"),
    "map.htm": (1251, "<map name=m><area shape=rect coords=\"0,0,10,10\" href=a.htm><area shape=circle coords=5,5,5>"
                      "</map><img src=x.gif usemap=#m ismap><base href=\"http://h/b/\" target=f>"),
}


def html5lib_blocks():
    blocks = []
    for path in sorted(glob.glob(os.path.join(HTML_TREES, "*.dat"))):
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        data, current, inside = [], [], False
        for line in text.split("\n"):
            if line.startswith("#"):
                if inside:
                    data.append("\n".join(current))
                inside = line == "#data"
                current = []
            elif inside:
                current.append(line)
        # A few of each file: the longest ones hold the most markup.
        data.sort(key=len, reverse=True)
        for i, block in enumerate(data[:2]):
            blocks.append((os.path.basename(path)[:-4] + "_%d.htm" % i, block))
    return blocks


def html_tokenizer():
    folder = seeds_folder("htmlview/parse", "html_tokenizer")
    for name, (code_page, page) in PAGES.items():
        write(folder, name, bytes([CODE_PAGES.index(code_page)]) + page.encode("latin-1"))
    for i, (name, block) in enumerate(html5lib_blocks()):
        write(folder, "html5lib_" + name.replace("pending-spec-changes", "pending-changes"), bytes([i % len(CODE_PAGES)]) + block.encode("latin-1")[:4096])
    with open(os.path.join(HTML_PAGE, "go1.html"), "rb") as f:
        page = f.read()
    write(folder, "go1_part.htm", b"\x00" + page[:4096])


# --- CSS: the sheet, then NUL and a STYLE attribute ---

SHEETS = {
    "basic.css": "p { color: red; margin: 1em 2px 3% auto } h1, h2 { font: bold italic 12pt/1.5 Arial, serif }\0"
                 "color: blue; background: url(x.gif) no-repeat 10% top",
    "selectors.css": "div p.x > span, #main .c a:hover, a:link, a:visited, td.x.y {text-decoration: underline}"
                     " * { border: 1px solid #abc } p:first-line {x:y} ul li ol li {list-style: square inside}\0"
                     "border-left: thin dotted red",
    "at_rules.css": "@import url(\"other.css\"); @media print { p { color: red } } @font-face { font-family: x }"
                    " @page :first { margin: 1in } p { color: green }\0font-size: larger",
    "comments.css": "<!-- /* c */ p /* in */ { color /* x */ : red } --> /* unterminated",
    "important.css": "p { color: red !important; color: blue } .c { width: 50%; height: 10px !important }\0"
                     "width: 100px !important; z-index: 3",
    "broken.css": "p { color: red; ; : ; color } } { q { color: } a:is(x, p, y) { color: red } "
                  "div[title=\"a,b\"] {x:y} p { font: 1e999px; margin: -999999999999px } {{{ }}\0;;:;color",
    "values.css": "body { background: #fff url('img/bg.png') repeat-x fixed 0 0; font-family: 'Times New Roman', "
                  "\"Courier\"; line-height: 120%; text-indent: -2em; letter-spacing: .1em; white-space: pre;"
                  " vertical-align: super; float: left; clear: both; position: absolute; left: 10px; top: 2ex;"
                  " visibility: hidden; display: none; z-index: -5; text-transform: uppercase;"
                  " list-style: url(b.gif) circle; page-break-before: always; font-variant: small-caps }",
    "borders.css": "table { border-collapse: collapse; border-width: thick medium 3px 0; border-style: double groove"
                   " ridge inset; border-color: red green blue rgb(10%, 20, 300) } td { padding: 1px 2px }",
    "fonts.css": "p { font: 12px/14px sans-serif } span { font-size: xx-small; font-weight: 900; font-style: oblique }"
                 " a { font: caption } b { font-size: 4096px }\0font: 7pt Verdana",
    "colors.css": "p { color: windowtext; background-color: transparent } a { color: #12 } b { color: rgb(1 2 3) }"
                  " i { color: ButtonFace } u { color: #1234567 }",
    "inline_only.css": "\0margin: 1px 2px; padding: 0 auto; border: 2px solid; color: red; font-weight: bold;",
}


def css_cascade():
    folder = seeds_folder("htmlview/style", "css_cascade")
    for name, sheet in SHEETS.items():
        write(folder, name, sheet)


URLS = {
    "http.txt": "http://host/a/b/page.htm\n../c/./d.gif?x=1#frag",
    "dots.txt": "http://host/a/b/c/\n../../../../x/../y/./z/..",
    "absolute.txt": "http://host/a/\nhttps://user:pw@other:8080/p/q",
    "slash.txt": "/folder/page.htm\n/root.htm",
    "file.txt": "file:///c|/catalog/index.htm\nfile://pages/Page.HTM",
    "dos.txt": "c:\\catalog\\pages\\\n..\\PICS\\LOGO.GIF",
    "backslash.txt": "\\pages\\sub\\\n\\..\\..\\index.htm",
    "percent.txt": "http://h/%41%2F/\n%2e%2e/%70ages/page%2Ehtm%",
    "mailto.txt": "mailto:someone@example.com\nexec://notepad.exe",
    "case.txt": "PAGES\\SUB\\STYLE.CSS\npages/sub/Style.css",
    "cp1251.txt": "\\pages\\\xcf\xe0\xef\xea\xe0\\\n\xf4\xe0\xe9\xeb.htm",
}


def url_paths():
    folder = seeds_folder("htmlview/style", "url_paths")
    for name, text in URLS.items():
        write(folder, name, text)


# --- Pictures ---

def png_file(width, height, depth, colour_type, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


# Grey with alpha at 4 bits a sample, which the format does not allow: rows
# of whole bytes that hold no whole pixels.
def grey_alpha_depth4():
    rows = [b"\0" + bytes((x * 37 + y) & 0xFF for x in range(256)) for y in range(8)]
    return png_file(256, 8, 4, 4, rows)


def png():
    folder = seeds_folder("htmlview/images", "png")
    copy_small(folder, os.path.join(PNG_SUITE, "*.png"), 4096)
    copy_small(folder, os.path.join(PNG, "*.png"), 4096)
    write(folder, "grey_alpha_depth4.png", grey_alpha_depth4())


def bmp(work):
    folder = seeds_folder("htmlview/images", "bmp")
    source = os.path.join(PNG_SUITE, "basn2c08.png")
    small = os.path.join(work, "small.png")
    convert(source, "-resize", "13x11!", small)
    convert(small, "-type", "TrueColor", "BMP3:" + os.path.join(folder, "rgb24.bmp"))
    convert(small, "-colors", "200", "-type", "Palette", "BMP3:" + os.path.join(folder, "pal8.bmp"))
    convert(small, "-colors", "16", "-type", "Palette", "BMP3:" + os.path.join(folder, "pal4.bmp"))
    convert(small, "-monochrome", "BMP3:" + os.path.join(folder, "mono.bmp"))
    convert(small, "-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:" + os.path.join(folder, "rle8.bmp"))
    convert(small, "-colors", "16", "-type", "Palette", "-compress", "RLE", "BMP3:" + os.path.join(folder, "rle4.bmp"))
    convert(small, "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "BMP:" + os.path.join(folder, "argb32.bmp"))
    convert(small, "-define", "bmp:subtype=RGB565", "BMP:" + os.path.join(folder, "rgb565.bmp"))
    convert(small, "-define", "bmp:subtype=ARGB4444", "BMP:" + os.path.join(folder, "argb4444.bmp"))
    # The same picture stored top row first (negative height).
    with open(os.path.join(folder, "rgb24.bmp"), "rb") as f:
        data = bytearray(f.read())
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = [data[offset + y * stride: offset + (y + 1) * stride] for y in range(height)]
    data[offset:offset + stride * height] = b"".join(reversed(rows))
    struct.pack_into("<i", data, 22, -height)
    write(folder, "top_down.bmp", bytes(data))


def gif(work):
    folder = seeds_folder("pictures", "gif")
    copy_small(folder, os.path.join(IMAGES, "*.gif"), 16384)
    source = os.path.join(PNG_SUITE, "basn2c08.png")
    convert(source, "-resize", "9x7!", "-colors", "4", os.path.join(folder, "tiny.gif"))
    # Animations: frames at offsets with each disposal, transparency, a loop count.
    convert("-size", "12x10", "-delay", "5", "-loop", "3", "-dispose", "Background",
            "xc:red", "(", "-size", "4x4", "xc:blue", "-repage", "+2+3", ")",
            "-dispose", "Previous", "(", "-size", "6x2", "xc:none", "-fill", "green", "-draw", "point 1,1",
            "-repage", "+5+7", ")", "-dispose", "None", "(", "-size", "3x3", "xc:yellow", "-repage", "+20+20", ")",
            os.path.join(folder, "animated.gif"))
    convert(source, "-resize", "16x16!", "-interlace", "GIF", "-colors", "64",
            "(", "+clone", "-rotate", "90", ")", "(", "+clone", "-negate", ")", "-set", "delay", "1",
            "-transparent", "white", os.path.join(folder, "animated_interlaced.gif"))


def jpeg(work):
    folder = seeds_folder("htmlview/images", "jpeg")
    copy_small(folder, os.path.join(IMAGES, "*.jpeg"), 8192)
    source = os.path.join(PNG_SUITE, "basn2c08.png")
    convert(source, "-resize", "17x13!", "-quality", "60", os.path.join(folder, "odd_size.jpeg"))
    convert(source, "-resize", "17x13!", "-interlace", "JPEG", os.path.join(folder, "odd_progressive.jpeg"))
    convert(source, "-resize", "9x9!", "-colorspace", "Gray", os.path.join(folder, "gray.jpeg"))
    convert(source, "-resize", "16x16!", "-colorspace", "CMYK", os.path.join(folder, "cmyk.jpeg"))
    convert(source, "-resize", "24x8!", "-define", "jpeg:restart-interval=1", os.path.join(folder, "restart.jpeg"))


# --- Movie ---

def var_uint(value):
    if value < 0x40:
        return bytes([value])
    if value < 0x4000:
        return bytes([0x40 | value >> 8, value & 0xFF])
    if value < 0x400000:
        return bytes([0x80 | value >> 16, value >> 8 & 0xFF, value & 0xFF])
    return bytes([0xC0 | value >> 24, value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF])


def session_records():
    """The recorded session's header and its records as (flags, delay, payload)."""
    with open(SESSION, "rb") as f:
        data = f.read()
    header, unpacked = data[:18], bz2.decompress(data[18:])
    records, pos, length = [], 0, 0

    def read_var(pos):
        count = 1 + (unpacked[pos] >> 6)
        value = unpacked[pos] & 0x3F
        for i in range(1, count):
            value = value << 8 | unpacked[pos + i]
        return value, pos + count

    while pos < len(unpacked):
        flags, delay = unpacked[pos], 0
        pos += 1
        if flags & 0x40:
            delay, pos = read_var(pos)
        if not flags & 0x20:
            length, pos = read_var(pos)
        records.append((flags, delay, unpacked[pos:pos + length]))
        pos += length
    return header, records


def encode_records(records):
    out = b""
    for flags, delay, payload in records:
        flags &= ~0x60
        out += bytes([flags | (0x40 if delay else 0)]) + (var_uint(delay) if delay else b"") + var_uint(len(payload))
        out += payload
    return out


def pointer_record():
    # Absolute position, then moves of 1- and 2-byte steps with their delays.
    payload = struct.pack("<HH", 100, 50) + var_uint(3) + bytes([0x81, 0xFF]) + var_uint(70) + b"\x01\x00\x7f\xf0"
    return (0x10, 2, payload)


def fast_path_records():
    def update(code, data):
        return bytes([code]) + struct.pack("<H", len(data)) + data
    return [
        (0x01, 0, update(3, b"") + update(5, b"") + update(6, b"") + update(8, struct.pack("<HH", 5, 6))),
        (0x03, 1, update(0, struct.pack("<H", 1) + bytes([0x09, 0x0A]) + struct.pack("<hhhh", 1, 2, 30, 20)
                                  + bytes([0x2A]))),  # one order after a reset
    ]


def split(records, budget):
    chunks, chunk, size = [], [], 0
    for record in records:
        if chunk and size + len(record[2]) > budget:
            chunks.append(chunk)
            chunk, size = [], 0
        chunk.append(record)
        size += len(record[2])
    if chunk:
        chunks.append(chunk)
    return chunks


def movie():
    folder = seeds_folder("player/movie", "movie")
    header, records = session_records()
    shutil.copy(SESSION, os.path.join(folder, "xrdp_session.qmv"))
    palette = [r for r in records[:8] if not r[0] & 0x01][:1]
    small = header[:4] + struct.pack("<HH", 64, 48) + header[8:]
    for i, chunk in enumerate(split(records, 6000)[:12]):
        write(folder, "records_%02d.bin" % i, header + encode_records(palette + chunk))
    write(folder, "pointer_fast_path.bin", small + encode_records(palette + [pointer_record()] + fast_path_records()))
    for name in ("pass-random2.bz2", "pass-sawtooth.bz2", "fail-issue5747.bz2"):
        with open(os.path.join(BZIP2, name), "rb") as f:
            write(folder, "bzip2_" + name.replace(".", "_") + ".bin", small + f.read())


def update_decoder():
    folder = seeds_folder("player/movie", "update_decoder")
    header, records = session_records()
    width, height = struct.unpack_from("<HH", header, 4)
    size = bytes([width // 8 - 1, height // 8 - 1])

    def encode(chunk):
        return size + b"".join(bytes([r[0] & 0x03]) + struct.pack("<H", len(r[2])) + r[2] for r in chunk)

    palette = [r for r in records[:8] if not r[0] & 0x01][:1]
    for i, chunk in enumerate(split(records, 6000)[:16]):
        write(folder, "records_%02d.bin" % i, encode(palette + chunk))
    write(folder, "fast_path.bin", encode(palette + fast_path_records()))


def interleaved_rle():
    folder = seeds_folder("player/movie", "interleaved_rle")
    _, records = session_records()
    seen = 0
    for flags, _, payload in records:
        if flags & 0x11 or len(payload) < 8 or payload[2] != 2:
            continue
        body = payload[6:]
        update_type, count = struct.unpack_from("<HH", body, 0)
        if update_type != 1:
            continue
        pos = 4
        for _ in range(count):
            left, top, right, bottom, width, height, bpp, bflags, length = struct.unpack_from("<9H", body, pos)
            pos += 18
            if bflags & 1 and not bflags & 0x400:
                length = struct.unpack_from("<H", body, pos + 2)[0]
                pos += 8
            data = body[pos:pos + length]
            pos += length
            if bflags & 1 and width <= 256 and height <= 256 and len(data) <= 4096 and seen < 40:
                write(folder, "session_%02d.bin" % seen, bytes([width - 1, height - 1]) + data)
                seen += 1
    # Each kind of code by hand: background and foreground runs, mixes, colour
    # runs and images, their lite and mega forms, dithered, white and black.
    write(folder, "codes.bin", bytes([15, 5]) + bytes([
        0x10, 0x05, 0x20, 0x03, 0x40, 0x0F, 0xAA, 0x55, 0x60, 0x11, 0x03, 0x7A, 0x83, 1, 2, 3,
        0xC2, 0x44, 0xD1, 0x33, 0x9A, 0xE1, 0x0A, 0x0B, 0xF0, 0x04, 0x00, 0xF3, 0x02, 0x00, 0x66,
        0xF9, 0xFA, 0xFD, 0xFE, 0xF8, 0x02, 0x00, 0x0C, 0x0D, 0xF4, 0x02, 0x00, 0x01, 0x02]))


# --- Pages with tables, lists and rules for the page builder: one byte picks the width ---

TABLE_PAGES = {
    "caption.htm": "<table border=1 id=t><caption>Caption</caption><tr><td>a<td colspan=2>bc<tr><td>1<td>2<td>3"
                   "</table>after",
    "nested.htm": "<table><caption align=bottom>below</caption><tr><td>x<table border=2><tr><td>in</table></table>",
    "deep.htm": "<table><tr><td>" * 12 + "deep" + "</table>" * 12 + "<table><tr><td>next</table>",
    "implicit.htm": "<TABLE><TD>a<TD>b</TABLE><table><tr><td>a</tr>between<tr><td>b</table>",
    "columns.htm": "<table><colgroup align=right width=40><col><col align=left span=3></colgroup>"
                   "<col valign=baseline><tr><td rowspan=2>a<td colspan=5>b<tr><td>c<td nowrap>d e</table>",
    "spans.htm": "<table><col><col><tr><td rowspan=2147483647 colspan=2147483647>a<td>b"
                 "<tr><td rowspan=99999 colspan=99999>c</table><table><TR></TR><TR><TD>x",
    "widths.htm": "<table width=400 cellspacing=100 cellpadding=80 border=500><tr><td width=25%>a<td width=25%>b"
                  "<tr><td width=100 height=50>c<td width=150%>d</table><table width=50% align=center bgcolor=red>"
                  "<tr bgcolor=blue><td background=x.gif>e</table>",
    "float.htm": "<div style=\"float:left;width:100px;height:40px\"></div><table width=100%><tr><td>beside</table>"
                 "<table align=right hspace=500 vspace=-9><tr><td>r</table>",
    "lists.htm": "<ol type=i start=-3><li>one<li value=2147483647>two<li>three</ol><ul><li>disc<ul><li>circle"
                 "<ul><li>square<table><tr><td>in item</table></ul></ul></ul><ol type=A start=25><li>y<li>z<li>z"
                 "</ol><li style=\"list-style-image:url(none.gif)\">alone<hr width=50% align=right><hr size=30>",
    "unclosed.htm": "<table><tr><td>a<td><ul><li><div><table><tr><td>b<caption>c",
    "catalog.htm": "<html><head><meta http-equiv=content-type content=\"text/html; charset=windows-1251\"></head>"
                   "<body><table border=1 cellspacing=0 cellpadding=2 width=100%>" + "".join(
                       "<tr bgcolor=#f0f0f0><td><font face=Arial size=2><b>%d</b></font><td><a href=i%d.htm>"
                       "\xc8\xe7\xe4\xe5\xeb\xe8\xe5 %d</a><td><img src=p.gif width=16 height=16><td bgcolor=#ffffcc>"
                       "%d.00<td>\xe5\xf1\xf2\xfc" % (i, i, i, i * 7) for i in range(12)) + "</table>",
}


def table_pages():
    """Table pages among the page builder's seeds (its other seeds stay)."""
    folder = os.path.join(ROOT, "htmlview/builder/tests/fuzz/page_builder/seeds")
    for old in glob.glob(os.path.join(folder, "tables_*")):
        os.remove(old)
    for i, (name, page) in enumerate(sorted(TABLE_PAGES.items())):
        write(folder, "tables_" + name, chr((i * 37) & 255) + page)
    blocks = [b for b in html5lib_blocks() if "<table" in b[1].lower()]
    with open(os.path.join(HTML_TREES, "tables01.dat"), "rb") as f:
        text = f.read().decode("latin-1")
    for i, block in enumerate(text.split("#data\n")[1:]):
        blocks.append(("tables01_all_%d.htm" % i, block.split("\n#errors")[0]))
    for i, (name, block) in enumerate(blocks):
        write(folder, "tables_" + name.replace("pending-spec-changes", "pending-changes"), chr((i * 53) & 255) + block)
    # The real page's head and its tables, without the long text between them.
    with open(os.path.join(HTML_PAGE, "go1.html"), "rb") as f:
        page = f.read()
    head = page[:page.lower().find(b"<body")]
    tables = re.findall(rb"<table.*?</table>", page, re.S | re.I)
    write(folder, "tables_go1.htm", b"\x2a" + head + b"<body>\n" + b"\n".join(tables) + b"\n</body></html>\n")

# --- Settings ---

SETTINGS = {
    "plain.ini": "[Common]\r\nURL=index.htm\r\nSound=start.wav\r\nFixed=1\r\nWidth=800\r\nHeight=600\r\nTopMost=0\r\n",
    "odd.ini": "; comment\n[other]\nWidth=1\n[ common ]\n fixed = 0x0 \nwidth=-50\nWidth=900\nURL=\"a b.htm#x\"\n"
               "Sound='\nHeight=0X7FFFFFFF\n[Common\nTopMost=yes\n=\n[]\nURL\n",
    "cp1251.ini": "[Common]\nURL=\xcf\xf0\xe0\xe9\xf1.htm\nSound=\\\\server\\share\\a.wav\n",
    "utf8.ini": "[Common]\nURL=\xd0\x9f\xd1\x80\xd0\xb0\xd0\xb9\xd1\x81.htm\nSound=\xe4\xbd\xa0.wav\n",
    "utf8_bom.ini": "\xef\xbb\xbf[Common]\r\nURL=C:\\\xd0\x9a.htm\r\n",
    "broken_utf8.ini": "[Common]\nURL=\xd0\x9f\xd1\nSound=\xed\xa0\x80\xc0\xaf\n\xef\xbb",
    "zeros.ini": "[Common]\0\nURL=x\0y\n" + "\0" * 64,
}


def settings_file():
    folder = seeds_folder("browser", "settings_file")
    for name, text in SETTINGS.items():
        write(folder, name, text)


def main():
    with tempfile.TemporaryDirectory() as work:
        settings_file()
        html_tokenizer()
        css_cascade()
        url_paths()
        png()
        bmp(work)
        gif(work)
        jpeg(work)
        movie()
        update_decoder()
        interleaved_rle()
        table_pages()


if __name__ == "__main__":
    main()
