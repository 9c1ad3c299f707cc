#!/usr/bin/env python3
"""Measures what the release browser spends on pages of many shapes.

Each shape is one small piece of HTML repeated until the page is exactly the
given size (by default the largest page the browser reads). For each page the
script starts the browser on it under `/usr/bin/time -v` on an X display,
waits for the first paint (the start-up trace of CATALOG_KIT_TRACE=1), presses
Esc to quit and prints the process's CPU time and peak resident memory.

    tools/measure_page_shapes.py --browser build/release/catalog/browser \
        --display :69 [--size 8388608] [--keep DIR] [shape ...]

Without shape names every shape is measured; --list names them. Start an X
server first (`Xvfb :69 -screen 0 1280x1024x24 &`).
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

# name -> (head, repeated unit, tail, padding character)
SHAPES = {
    "words": ("<html><body>", "lorem ipsum dolor sit amet ", "", " "),
    "long-word": ("<html><body>", "x", "", "x"),
    "p": ("<html><body>", "<p>x", "", " "),
    "br": ("<html><body>", "<br>", "", " "),
    "hr": ("<html><body>", "<hr>", "", " "),
    "img": ("<html><body>", "<img src=a.png>", "", " "),
    "img-missing": ("<html><body>", "<img src=b.png>", "", " "),
    "img-float": ("<html><body>", "<img align=left width=8 height=8 src=a.png>x", "", " "),
    "li": ("<html><body><ul>", "<li>x", "", " "),
    "input": ("<html><body><form>", "<input>", "", " "),
    "select": ("<html><body><form>", "<select><option>x</select>", "", " "),
    "options": ("<html><body><form><select>", "<option>x", "", " "),
    "checkbox": ("<html><body><form>", "<input type=checkbox>", "", " "),
    "button": ("<html><body><form>", "<input type=submit>", "", " "),
    "textarea": ("<html><body><form>", "<textarea></textarea>", "", " "),
    "table-nested": ("<html><body>", "<table><tr><td>x", "", " "),
    "table-flat": ("<html><body><table>", "<tr><td>x</td></tr>", "", " "),
    "a": ("<html><body>", "<a href=#x>x</a>", "", " "),
    "div-style": ("<html><body>", '<div style="color:red;margin:1px;padding:1px;border:1px solid blue">x</div>', "", " "),
    "span-class": ("<html><head><style>.c{color:red;font-weight:bold}</style></head><body>", "<span class=c>x</span>", "", " "),
    "font-nested": ("<html><body>", "<font color=red>x", "", " "),
    "div-nested": ("<html><body>", "<div>x", "", " "),
    "entities": ("<html><body>", "&amp;&lt;&#233;&nbsp;&eacute;&#x44F; ", "", " "),
    "pre": ("<html><body><pre>", "a line of text\n", "", " "),
}

def png_1x1():
    """A 1x1 opaque PNG for the picture shapes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0\xff\0\0"))
            + chunk(b"IEND", b""))


def make_page(shape, size):
    head, unit, tail, pad = SHAPES[shape]
    room = size - len(head) - len(tail)
    count = room // len(unit)
    body = head + unit * count
    body += pad * (size - len(body) - len(tail)) + tail
    data = body.encode("ascii")
    assert len(data) == size, (shape, len(data))
    return data


def measure(browser, display, folder, shape, size, timeout):
    page = os.path.join(folder, shape + ".htm")
    with open(page, "wb") as f:
        f.write(make_page(shape, size))
    settings = os.path.join(folder, shape + ".ini")
    with open(settings, "w") as f:
        f.write("[Common]\nURL=%s\n" % page)
    env = dict(os.environ, DISPLAY=display, CATALOG_KIT_TRACE="1")
    proc = subprocess.Popen(["/usr/bin/time", "-v", browser, "-Settings=" + settings],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True)
    lines = []
    painted = threading.Event()

    def read():
        for line in proc.stderr:
            lines.append(line)
            if "page painted first" in line:
                painted.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    painted.wait(timeout)
    shown = painted.is_set()
    if shown:
        # The browser is the child of `time`; Esc in its window ends it.
        child = subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True, text=True).stdout.split()
        for pid in child:
            windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", pid],
                                     capture_output=True, text=True, env=env, timeout=30).stdout.split()
            for window in windows[:1]:
                subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Escape"], env=env)
    else:
        for pid in subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True, text=True).stdout.split():
            os.kill(int(pid), 15)
    try:
        proc.wait(60)
    except subprocess.TimeoutExpired:
        for pid in subprocess.run(["pgrep", "-P", str(proc.pid)], capture_output=True, text=True).stdout.split():
            os.kill(int(pid), 9)
        proc.wait()
    reader.join(10)
    text = "".join(lines)

    def field(name):
        m = re.search(re.escape(name) + r": ([0-9.:]+)", text)
        return m.group(1) if m else "?"

    cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
    rss = int(field("Maximum resident set size (kbytes)")) / 1024
    if not shown:
        sys.stderr.write("%s: no first paint; the end of its output:\n%s" % (shape, "".join(lines[-8:])))
    os.remove(page)
    return shown, cpu, rss


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--browser", default="build/release/catalog/browser")
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ":69"))
    parser.add_argument("--size", type=int, default=8 << 20)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--keep", help="folder for the pages (default: a temporary one)")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("shapes", nargs="*")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SHAPES))
        return 0
    shapes = args.shapes or list(SHAPES)
    for s in shapes:
        if s not in SHAPES:
            sys.exit("unknown shape: " + s)
    folder = args.keep or tempfile.mkdtemp(prefix="page_shapes_")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "a.png"), "wb") as f:
        f.write(png_1x1())
    browser = os.path.abspath(args.browser)
    print("%-14s %10s %8s %9s %s" % ("shape", "bytes", "cpu s", "peak MB", "shown"))
    for s in shapes:
        shown, cpu, rss = measure(browser, args.display, folder, s, args.size, args.timeout)
        print("%-14s %10d %8.2f %9.0f %s" % (s, args.size, cpu, rss, "yes" if shown else "NO"), flush=True)
    if not args.keep:
        shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
