#!/usr/bin/env python3
"""Builds the house promotion feed shipped with the game: assets/promo/N.png (a picture of one of the
maker's other games) and assets/promo/N.txt (its click-through link), and the two prefabs that show
them, assets/prefabs/CpManager.json (the feed manager and its entries) and
assets/prefabs/PromoSlots.json (the slots of the main menu).

The link documents end without a line break: their whole body is the link, and a link with a line break
in it is refused by the link opener.

Standard library only; the output is deterministic: run it again after changing a table here and commit
the output.
    python3 tools/make_promo.py
"""
import json
import math
import os
import struct
import sys
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ui_look import CORNER  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")

W, H = 480, 240  # each picture; shown at half size in the menu, so it stays sharp on dense screens
SS = 2            # supersampling for smooth edges

# Pixel font, 5 wide and 7 high, for the titles.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0] for _ in range(w * h)]

    def put(self, x, y, c, a=1.0):
        if 0 <= x < self.w and 0 <= y < self.h:
            p = self.px[y * self.w + x]
            for i in range(3):
                p[i] = p[i] * (1 - a) + c[i] * a

    def gradient(self, top, bottom, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = [top[i] * (1 - t) + bottom[i] * t for i in range(3)]
            for x in range(self.w):
                self.px[y * self.w + x] = list(c)

    def rect(self, x0, y0, x1, y1, c, a=1.0):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                self.put(x, y, c, a)

    def rounded(self, x0, y0, x1, y1, r, c):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                dx = max(x0 + r - x, 0, x - (x1 - r))
                dy = max(y0 + r - y, 0, y - (y1 - r))
                if dx * dx + dy * dy <= r * r:
                    self.put(x, y, c)

    def circle(self, cx, cy, r, c, a=1.0):
        for y in range(max(0, int(cy - r)), min(self.h, int(cy + r) + 1)):
            for x in range(max(0, int(cx - r)), min(self.w, int(cx + r) + 1)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.put(x, y, c, a)

    def text(self, s, x, y, scale, c):
        for ch in s:
            glyph = FONT[ch]
            for gy, row in enumerate(glyph):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        self.rect(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c)
            x += 6 * scale

    def downsampled(self, f, corner=0.0):
        """RGBA rows at 1/f of the size; outside corners of radius `corner` (output pixels) are
        transparent, with the edge's coverage as its alpha."""
        out = bytearray()
        w, h = self.w // f, self.h // f
        r = corner * f
        for y in range(h):
            out.append(0)  # PNG filter: none
            for x in range(w):
                acc = [0.0, 0.0, 0.0]
                inside = 0
                for sy in range(f):
                    for sx in range(f):
                        px, py = x * f + sx + 0.5, y * f + sy + 0.5
                        dx = max(r - px, 0, px - (self.w - r))
                        dy = max(r - py, 0, py - (self.h - r))
                        inside += dx * dx + dy * dy <= r * r
                        p = self.px[(y * f + sy) * self.w + x * f + sx]
                        for i in range(3):
                            acc[i] += p[i]
                for i in range(3):
                    out.append(max(0, min(255, round(acc[i] / (f * f) * 255))))
                out.append(round(inside / (f * f) * 255))
        return w, h, bytes(out)


def png(w, h, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def hexc(s):
    return [int(s[i:i + 2], 16) / 255 for i in (0, 2, 4)]


def bus(c, x, y, length, height, body, stripe, windows):
    """A bus seen from the side, front to the right, wheels resting on y + height."""
    c.rounded(x, y, x + length, y + height, height * 0.12, body)
    c.rect(x + 2 * SS, y + height * 0.62, x + length - 2 * SS, y + height * 0.70, stripe)
    n = 5
    gap = length * 0.03
    ww = (length * 0.78 - gap * (n - 1)) / n
    for i in range(n):
        wx = x + length * 0.04 + i * (ww + gap)
        c.rounded(wx, y + height * 0.14, wx + ww, y + height * 0.52, 4 * SS, windows)
    # Windscreen and door.
    c.rounded(x + length * 0.87, y + height * 0.14, x + length * 0.97, y + height * 0.55, 4 * SS, windows)
    c.rect(x + length * 0.83, y + height * 0.14, x + length * 0.86, y + height * 0.95, hexc("3a3f47"))
    for wx in (x + length * 0.2, x + length * 0.76):
        c.circle(wx, y + height, height * 0.16, hexc("1b1d22"))
        c.circle(wx, y + height, height * 0.07, hexc("9aa1ab"))


def title(c, s, y, colour, shadow):
    scale = 4 * SS
    width = len(s) * 6 * scale - scale
    x = (c.w - width) // 2
    c.text(s, x + SS * 2, y + SS * 2, scale, shadow)
    c.text(s, x, y, scale, colour)


def night_route():
    c = Canvas(W * SS, H * SS)
    c.gradient(hexc("0b1430"), hexc("2b3d78"), 0, int(c.h * 0.72))
    c.gradient(hexc("23252b"), hexc("17181c"), int(c.h * 0.72), c.h)
    c.circle(c.w * 0.83, c.h * 0.2, 28 * SS, hexc("f4f1d8"))
    c.circle(c.w * 0.83 + 10 * SS, c.h * 0.2 - 6 * SS, 24 * SS, hexc("0f1a3c"))
    for i, (bx, bw, bh) in enumerate([(0, 70, 90), (60, 50, 130), (105, 80, 70), (180, 60, 110),
                                      (235, 90, 80), (320, 55, 140), (370, 70, 95), (430, 60, 120)]):
        x0, x1, top = bx * SS, (bx + bw) * SS, c.h * 0.72 - bh * SS
        c.rect(x0, top, x1, c.h * 0.72, hexc("141b33"))
        for wy in range(int(top) + 10 * SS, int(c.h * 0.72) - 8 * SS, 16 * SS):
            for wx in range(x0 + 8 * SS, x1 - 8 * SS, 14 * SS):
                if (wx // SS * 7 + wy // SS * 3 + i) % 5 < 2:
                    c.rect(wx, wy, wx + 6 * SS, wy + 8 * SS, hexc("f2c14e"))
    for x in range(0, c.w, 60 * SS):
        c.rect(x, c.h * 0.86, x + 30 * SS, c.h * 0.88, hexc("d8d8d0"))
    bus(c, 120 * SS, c.h * 0.48, 250 * SS, 70 * SS, hexc("1d6fb8"), hexc("f2c14e"), hexc("ffe9a8"))
    title(c, "NIGHT ROUTE", 14 * SS, hexc("ffffff"), hexc("0b1430"))
    return c


def school_run():
    c = Canvas(W * SS, H * SS)
    c.gradient(hexc("8fd3ff"), hexc("e2f4ff"), 0, int(c.h * 0.7))
    c.circle(c.w * 0.12, c.h * 0.22, 26 * SS, hexc("ffd84d"))
    for cx, cy, r in [(0.62, 0.26, 22), (0.68, 0.24, 28), (0.74, 0.27, 20), (0.3, 0.36, 16), (0.34, 0.34, 20)]:
        c.circle(c.w * cx, c.h * cy, r * SS, hexc("ffffff"))
    for i in range(c.w):
        top = c.h * 0.62 + math.sin(i / c.w * math.pi * 2.2) * 14 * SS
        for y in range(int(top), c.h):
            c.put(i, y, hexc("6cbf4b") if y < c.h * 0.78 else hexc("5b5f66"))
    for x in range(0, c.w, 60 * SS):
        c.rect(x, c.h * 0.88, x + 30 * SS, c.h * 0.9, hexc("ffffff"))
    for tx in (40, 420):
        c.rect(tx * SS, c.h * 0.48, (tx + 6) * SS, c.h * 0.66, hexc("7a5230"))
        c.circle((tx + 3) * SS, c.h * 0.44, 22 * SS, hexc("3f8f3a"))
    bus(c, 110 * SS, c.h * 0.5, 260 * SS, 72 * SS, hexc("f5b800"), hexc("1b1d22"), hexc("cfe8f7"))
    title(c, "SCHOOL RUN", 14 * SS, hexc("1b2a4a"), hexc("ffffff"))
    return c


def depot_days():
    c = Canvas(W * SS, H * SS)
    c.gradient(hexc("f28c4a"), hexc("ffd7a0"), 0, int(c.h * 0.7))
    c.circle(c.w * 0.5, c.h * 0.7, 60 * SS, hexc("ffe8b5"), 0.9)
    c.rect(0, c.h * 0.7, c.w, c.h, hexc("4a4f57"))
    # The depot: a hall with three open bays.
    c.rect(c.w * 0.06, c.h * 0.36, c.w * 0.94, c.h * 0.7, hexc("7b3f2a"))
    c.rect(c.w * 0.04, c.h * 0.32, c.w * 0.96, c.h * 0.37, hexc("5a2c1e"))
    for i in range(3):
        x0 = c.w * (0.1 + i * 0.28)
        c.rect(x0, c.h * 0.44, x0 + c.w * 0.24, c.h * 0.7, hexc("2a2d33"))
    bus(c, 70 * SS, c.h * 0.55, 220 * SS, 60 * SS, hexc("c8302c"), hexc("ffffff"), hexc("f7e6c8"))
    for x in range(0, c.w, 60 * SS):
        c.rect(x, c.h * 0.9, x + 30 * SS, c.h * 0.92, hexc("f2c14e"))
    title(c, "DEPOT DAYS", 14 * SS, hexc("ffffff"), hexc("7b3f2a"))
    return c


# The feed: picture, title for the scene's author, click-through link (a setting like any other).
ENTRIES = [
    (night_route, "Night Route", "https://stopline.game/more/night-route"),
    (school_run, "School Run", "https://stopline.game/more/school-run"),
    (depot_days, "Depot Days", "https://stopline.game/more/depot-days"),
]


# The slots in canvas units: half the pictures' size, side by side.
SLOT_W, SLOT_H, SLOT_GAP, MARGIN = W // 2 - 40, H // 2 - 20, 16, 24
# A slot shows its picture whole, so the pictures carry the game's rounded corners themselves: CORNER
# canvas units at the slot's size, in the picture's pixels.
PICTURE_CORNER = CORNER * W / SLOT_W
ROW_W = len(ENTRIES) * SLOT_W + (len(ENTRIES) - 1) * SLOT_GAP
BANNER_H = 96  # the bottom banner's 80 units and a gap


def rect(amin, amax, omin, omax):
    return {"type": "RectTransform", "anchorMin": amin, "anchorMax": amax, "offsetMin": omin, "offsetMax": omax}


def slot(i):
    """One slot: the picture carries the button; its first child, an underline in the house colour, shows
    with the picture."""
    x0 = i * (SLOT_W + SLOT_GAP)
    path = "PromoSlots/Slot%d" % (i + 1)
    return {
        "name": "Slot%d" % (i + 1),
        "components": [
            rect([0, 0], [0, 0], [x0, 0], [x0 + SLOT_W, SLOT_H]),
            {"type": "RawImage", "enabled": False},
            {"type": "Button", "interactable": False,
             "onClick": [{"target": path, "component": "LoadCp", "method": "OpenLink"}]},
            {"type": "LoadCp", "CpID": i, "YourRawImage": path},
        ],
        "children": [{
            "name": "Underline",
            "active": False,
            "components": [
                rect([0, 1], [1, 1], [CORNER, 6], [-CORNER, 12]),
                {"type": "Image", "color": [0.95, 0.76, 0.3, 1], "cornerRadius": 3, "raycastTarget": False},
            ],
        }],
    }


def write_json(path, doc):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    promo = os.path.join(ASSETS, "promo")
    os.makedirs(promo, exist_ok=True)
    links = []
    for n, (draw, name, link) in enumerate(ENTRIES, start=1):
        w, h, rows = draw().downsampled(SS, PICTURE_CORNER)
        with open(os.path.join(promo, "%d.png" % n), "wb") as f:
            f.write(png(w, h, rows))
        with open(os.path.join(promo, "%d.txt" % n), "w", encoding="utf-8", newline="") as f:
            f.write(link)  # no line break: the body is the link
        links.append({"name": name, "TextUrl": "asset://promo/%d.txt" % n,
                      "ImageUrl": "asset://promo/%d.png" % n})
    prefabs = os.path.join(ASSETS, "prefabs")
    write_json(os.path.join(prefabs, "CpManager.json"),
               {"objects": [{"name": "cpManager", "components": [{"type": "cpManager", "_links": links}]}]})
    write_json(os.path.join(prefabs, "PromoSlots.json"), {"objects": [{
        "name": "PromoSlots",
        # A row in the bottom right corner of its (full-screen) parent, clear of the menu's buttons and
        # above the advert banner's strip along the bottom edge.
        "components": [rect([1, 1], [1, 1], [-ROW_W - MARGIN, -SLOT_H - MARGIN - BANNER_H],
                            [-MARGIN, -MARGIN - BANNER_H])],
        "children": [slot(i) for i in range(len(ENTRIES))],
    }]})


if __name__ == "__main__":
    main()
