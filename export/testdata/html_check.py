"""Checks a Tarvdump web page as a browser would read it, and prints its table.

Usage: html_check.py PAGE            the page's table rows, one a line, cells split by tabs
       html_check.py --colours PNG   how many pixels show each entry colour of the page

A structural fault (an element left open or closed out of order, a script, a
resource from elsewhere, a link other than telnet:// or ssh://) is printed on
standard error with exit status 1.
"""
import html.parser
import struct
import sys
import zlib

VOID = {"meta", "br", "hr", "img", "link", "input"}
FORBIDDEN = {"script", "iframe", "img", "link", "object", "embed", "base", "form"}


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.rows = []
        self.cell = None
        self.faults = []

    def handle_starttag(self, tag, attrs):
        if tag in FORBIDDEN:
            self.faults.append("element <%s>" % tag)
        for name, value in attrs:
            if name == "src" or name.startswith("on"):
                self.faults.append("attribute %s on <%s>" % (name, tag))
            if name == "href" and not (value.startswith("telnet://") or value.startswith("ssh://")):
                self.faults.append("link to %s" % value)
        if tag == "tr":
            self.rows.append([])
        if tag in ("td", "th"):
            self.cell = ""
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.faults.append("</%s> closes <%s>" % (tag, self.open[-1] if self.open else "nothing"))
            return
        self.open.pop()
        if tag in ("td", "th"):
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def check_page(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    page = Page()
    page.feed(text)
    page.close()
    if page.open:
        page.faults.append("left open: " + " ".join(page.open))
    if page.faults:
        sys.stderr.write("\n".join(page.faults) + "\n")
        return 1
    for row in page.rows:
        print("\t".join(row))
    return 0


def png_pixels(path):
    """The RGB pixels of an 8-bit RGB or RGBA PNG, row by row."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "an unexpected PNG layout"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    size = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * size
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - size] if i >= size else 0
            b = previous[i]
            c = previous[i - size] if i >= size else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = row
        for x in range(width):
            yield tuple(row[x * size:x * size + 3])


def count_colours(path):
    wanted = {"name": (0x55, 0xFF, 0x55), "speed": (0xFF, 0xFF, 0x55), "software": (0xFF, 0x55, 0x55),
              "comments": (0x55, 0xFF, 0xFF), "rule": (0x55, 0x55, 0xFF)}
    counts = dict.fromkeys(wanted, 0)
    for pixel in png_pixels(path):
        for name, colour in wanted.items():
            if all(abs(p - q) <= 8 for p, q in zip(pixel, colour)):
                counts[name] += 1
    for name in wanted:
        print("%s %d" % (name, counts[name]))
    return 0


if __name__ == "__main__":
    sys.exit(count_colours(sys.argv[2]) if sys.argv[1] == "--colours" else check_page(sys.argv[1]))
