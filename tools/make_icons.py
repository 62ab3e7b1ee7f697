#!/usr/bin/env python3
"""Draws the interface's icons into assets/textures/: the counters' heart (lives), clock (time), pearl
and coin (gold), and the key on the START button. An Image shows one by its name as its "sprite"
("icon_heart" is assets/textures/icon_heart.png).

Each icon is a few shapes given as signed distances (negative inside), sampled 4 x 4 times a pixel, so
the edges come out smooth without a drawing library. Standard library only; the output is
deterministic: run it again after changing a shape here and commit the pictures.
    python3 tools/make_icons.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "textures")

SIZE = 128   # pixels a side; the HUD shows them at 40 to 56 canvas units
SAMPLES = 4  # per pixel along each axis


def write_png(path, width, height, rgba):
    """rgba: bytes, rows top to bottom, 4 bytes a pixel."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------- shapes, in icon units: [-1, 1]², y down

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


def rounded_box(cx, cy, hw, hh, r):
    def d(x, y):
        qx = abs(x - cx) - (hw - r)
        qy = abs(y - cy) - (hh - r)
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def segment(ax, ay, bx, by, half_width):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - half_width
    return d


def heart_shape(x, y):
    # Two round lobes over a point: the lower half of a rotated square meets the circles' sides.
    x, y = x / 0.86, (0.1 - y) / 0.86
    x = abs(x)
    lobe = math.hypot(x - 0.40, y - 0.30) - 0.44
    # The point: the region under both lines from the lobes' outer sides to the tip at (0, -0.86).
    tip = max(-(y + 0.86 - x * 1.55) / math.hypot(1, 1.55), y - 0.35)
    return min(lobe, tip)


def polygon(points):
    """Inside test only (-1 inside, 1 outside): for shapes that are filled and not outlined."""
    def d(x, y):
        inside = False
        n = len(points)
        for k in range(n):
            (ax, ay), (bx, by) = points[k], points[(k + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -1 if inside else 1
    return d


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


# ---------------------------------------------------------------- painting

class Canvas:
    def __init__(self):
        self.px = [[(0.0, 0.0, 0.0, 0.0)] * SIZE for _ in range(SIZE)]

    def fill(self, shape, colour, shade=None):
        """Paints `colour` (r, g, b, a in 0..1) over the pixels inside `shape`; shade(x, y) may give a
        factor for the colour at each point (gradients, highlights)."""
        step = 1.0 / SAMPLES
        for j in range(SIZE):
            for i in range(SIZE):
                cover = 0
                for sj in range(SAMPLES):
                    for si in range(SAMPLES):
                        x = ((i + (si + 0.5) * step) / SIZE) * 2 - 1
                        y = ((j + (sj + 0.5) * step) / SIZE) * 2 - 1
                        if shape(x, y) < 0:
                            cover += 1
                if not cover:
                    continue
                a = colour[3] * cover / (SAMPLES * SAMPLES)
                x = ((i + 0.5) / SIZE) * 2 - 1
                y = ((j + 0.5) / SIZE) * 2 - 1
                k = shade(x, y) if shade else 1.0
                src = [min(1.0, c * k) for c in colour[:3]]
                dr, dg, db, da = self.px[j][i]
                oa = a + da * (1 - a)
                if oa <= 0:
                    continue
                mix = [(s * a + d * da * (1 - a)) / oa for s, d in zip(src, (dr, dg, db))]
                self.px[j][i] = (mix[0], mix[1], mix[2], oa)

    def save(self, name):
        data = bytearray()
        for row in self.px:
            for r, g, b, a in row:
                data += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a))
        write_png(os.path.join(OUT, name + ".png"), SIZE, SIZE, bytes(data))


# A thin dark outline under each icon keeps it readable over a bright sky or a white bus.
OUTLINE = (0.05, 0.06, 0.08, 0.85)


def grown(shape, by):
    return lambda x, y: shape(x, y) - by


def icon_heart():
    c = Canvas()
    c.fill(grown(heart_shape, 0.07), OUTLINE)
    c.fill(heart_shape, (0.92, 0.2, 0.24, 1), lambda x, y: 1.15 - 0.3 * (y + 1) / 2)
    c.fill(circle(-0.36, -0.28, 0.13), (1, 1, 1, 0.55))
    c.save("icon_heart")


def icon_clock():
    c = Canvas()
    c.fill(circle(0, 0.04, 0.9), OUTLINE)
    c.fill(circle(0, 0.04, 0.82), (0.96, 0.97, 1.0, 1))
    c.fill(ring(0, 0.04, 0.72, 0.07), (0.98, 0.6, 0.1, 1))
    for k in range(12):
        a = k * math.pi / 6
        r0 = 0.52 if k % 3 == 0 else 0.58
        c.fill(segment(math.sin(a) * r0, 0.04 - math.cos(a) * r0, math.sin(a) * 0.62, 0.04 - math.cos(a) * 0.62,
                       0.035), (0.15, 0.17, 0.22, 1))
    # Ten past ten: the hands read as a clock at any size.
    c.fill(segment(0, 0.04, -0.30, -0.17, 0.06), (0.1, 0.11, 0.14, 1))
    c.fill(segment(0, 0.04, 0.36, -0.30, 0.045), (0.1, 0.11, 0.14, 1))
    c.fill(circle(0, 0.04, 0.08), (0.1, 0.11, 0.14, 1))
    c.save("icon_clock")


def icon_pearl():
    c = Canvas()
    c.fill(circle(0, 0, 0.84), OUTLINE)
    # Lit from the upper left: bright there, a cool shade towards the lower right.
    c.fill(circle(0, 0, 0.76), (0.93, 0.94, 1.0, 1),
           lambda x, y: 1.05 - 0.35 * max(0.0, (x + y) / 2 + 0.3))
    c.fill(circle(0.18, 0.22, 0.5), (0.78, 0.84, 0.98, 0.35))
    c.fill(circle(-0.3, -0.3, 0.2), (1, 1, 1, 0.9))
    c.save("icon_pearl")


def icon_coin():
    c = Canvas()
    c.fill(circle(0, 0, 0.88), OUTLINE)
    c.fill(circle(0, 0, 0.8), (1.0, 0.78, 0.16, 1), lambda x, y: 1.1 - 0.25 * (y + 1) / 2)
    c.fill(ring(0, 0, 0.6, 0.05), (0.78, 0.52, 0.05, 1))
    star = [(math.sin(k * math.pi / 5) * (0.42 if k % 2 == 0 else 0.17),
             0.03 - math.cos(k * math.pi / 5) * (0.42 if k % 2 == 0 else 0.17)) for k in range(10)]
    c.fill(polygon(star), (0.82, 0.55, 0.05, 1))
    c.fill(circle(-0.42, -0.42, 0.12), (1, 1, 1, 0.6))
    c.save("icon_coin")


def icon_key():
    # The ignition key on the START button: a round bow with a hole, and a bit with two teeth.
    c = Canvas()
    bow = subtract(circle(-0.42, 0, 0.36), circle(-0.48, 0, 0.13))
    blade = union(rounded_box(0.28, 0, 0.5, 0.1, 0.04), rounded_box(0.58, 0.16, 0.07, 0.12, 0.02),
                  rounded_box(0.36, 0.14, 0.06, 0.1, 0.02))
    key = union(bow, blade)
    c.fill(grown(key, 0.06), OUTLINE)
    c.fill(key, (1, 1, 1, 1))
    c.save("icon_key")


def main():
    os.makedirs(OUT, exist_ok=True)
    icon_heart()
    icon_clock()
    icon_pearl()
    icon_coin()
    icon_key()


if __name__ == "__main__":
    main()
