#!/usr/bin/python3
"""Draws the shell library's pictures (the progress banner and the dialog icons) from shapes, so that
no picture of unknown origin is kept in the repository. Usage: make-images.py OUTPUT_FOLDER

Each shape is sampled 4x4 times per pixel, which gives smooth edges at every size."""
import math
import os
import struct
import sys
import zlib

SUB = 4


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [list(background) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = colour
        alpha = a / 255.0 * coverage
        p = self.pixels[y * self.width + x]
        out_a = alpha + p[3] / 255.0 * (1 - alpha)
        if out_a <= 0:
            return
        for i, c in enumerate((r, g, b)):
            p[i] = round((c * alpha + p[i] * p[3] / 255.0 * (1 - alpha)) / out_a)
        p[3] = round(out_a * 255)

    def fill(self, inside, colour, box=None):
        """Fills the points for which inside(x, y) holds (coordinates in pixels, as floats)."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                hits = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        if inside(x + (sx + 0.5) / SUB, y + (sy + 0.5) / SUB):
                            hits += 1
                self.blend(x, y, colour, hits / (SUB * SUB))

    def rect(self, x0, y0, x1, y1, colour, radius=0.0):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 + 1e-9
        self.fill(inside, colour, (x0, y0, x1 + 1, y1 + 1))

    def polygon(self, points, colour):
        def inside(x, y):
            odd = False
            j = len(points) - 1
            for i, (xi, yi) in enumerate(points):
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    odd = not odd
                j = i
            return odd
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.fill(inside, colour, (min(xs), min(ys), max(xs) + 1, max(ys) + 1))

    def circle(self, cx, cy, r, colour):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour, (cx - r, cy - r, cx + r + 1, cy + r + 1))

    def gradient(self, top, bottom):
        for y in range(self.height):
            t = y / max(1, self.height - 1)
            c = [round(top[i] + (bottom[i] - top[i]) * t) for i in range(4)]
            for x in range(self.width):
                self.pixels[y * self.width + x] = list(c)


def png(canvas):
    raw = b"".join(b"\0" + bytes(v for p in canvas.pixels[y * canvas.width:(y + 1) * canvas.width] for v in p)
                   for y in range(canvas.height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(canvases):
    """An icon file of 32-bit images (colour with alpha, and the AND mask), one per canvas."""
    images = []
    for c in canvases:
        rows = []
        for y in range(c.height - 1, -1, -1):  # bottom-up
            row = c.pixels[y * c.width:(y + 1) * c.width]
            rows.append(bytes(v for p in row for v in (p[2], p[1], p[0], p[3])))
        mask_stride = ((c.width + 31) // 32) * 4
        mask = b"\0" * (mask_stride * c.height)  # alpha decides; the mask shows everything
        header = struct.pack("<IiiHHIIiiII", 40, c.width, c.height * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        images.append(header + b"".join(rows) + mask)
    out = struct.pack("<HHH", 0, 1, len(canvases))
    offset = 6 + 16 * len(canvases)
    for c, data in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def document_icon(size):
    """A sheet of paper with a folded corner and a few lines of text."""
    c = Canvas(size, size)
    s = size / 32.0
    page = [(6 * s, 2 * s), (20 * s, 2 * s), (26 * s, 8 * s), (26 * s, 30 * s), (6 * s, 30 * s)]
    c.polygon([(x + s * 0.8, y + s * 0.8) for x, y in page], (0, 0, 0, 60))
    c.polygon(page, (96, 110, 130, 255))
    c.polygon([(7 * s, 3 * s), (19.5 * s, 3 * s), (25 * s, 8.5 * s), (25 * s, 29 * s), (7 * s, 29 * s)],
              (255, 255, 255, 255))
    c.polygon([(20 * s, 2 * s), (26 * s, 8 * s), (20 * s, 8 * s)], (200, 210, 225, 255))
    for i, width in enumerate((12, 14, 10, 14, 8)):
        y = (12 + i * 3.4) * s
        c.rect(10 * s, y, (10 + width) * s, y + 1.4 * s, (70, 120, 190, 255))
    return c


def delete_icon(size):
    """A waste bin with a red cross: the question before something is deleted."""
    c = Canvas(size, size)
    s = size / 32.0
    grey = (110, 120, 135, 255)
    c.rect(6 * s, 6 * s, 24 * s, 9 * s, grey, radius=1 * s)
    c.rect(12 * s, 3.5 * s, 18 * s, 6.5 * s, grey, radius=1 * s)
    c.polygon([(7.5 * s, 10 * s), (22.5 * s, 10 * s), (21 * s, 29 * s), (9 * s, 29 * s)], grey)
    c.polygon([(9 * s, 11.5 * s), (21 * s, 11.5 * s), (19.8 * s, 27.5 * s), (10.2 * s, 27.5 * s)],
              (220, 226, 235, 255))
    for x in (12, 15, 18):
        c.rect(x * s, 13 * s, (x + 1.2) * s, 26 * s, (150, 160, 175, 255))
    c.circle(23 * s, 23 * s, 7 * s, (255, 255, 255, 255))
    c.circle(23 * s, 23 * s, 6 * s, (210, 40, 40, 255))
    w = 1.1 * s
    for sign in (1, -1):
        c.polygon([(23 * s - 3 * s - w, 23 * s - sign * (3 * s - w)), (23 * s - 3 * s + w, 23 * s - sign * (3 * s + w)),
                   (23 * s + 3 * s + w, 23 * s + sign * (3 * s - w)), (23 * s + 3 * s - w, 23 * s + sign * (3 * s + w))],
                  (255, 255, 255, 255))
    return c


def progress_banner(width, height):
    """The strip at the top of the progress window: two folders with files travelling between them."""
    c = Canvas(width, height)
    c.gradient((28, 78, 150, 255), (12, 44, 98, 255))
    s = height / 45.0
    for i in range(0, width, max(1, int(6 * s))):  # fine diagonal texture
        c.polygon([(i, 0), (i + 2 * s, 0), (i + 2 * s - height, height), (i - height, height)], (255, 255, 255, 10))

    def folder(x, y, light):
        c.rect(x, y + 2 * s, x + 12 * s, y + 8 * s, (0, 0, 0, 50), radius=1.5 * s)
        c.rect(x, y, x + 6 * s, y + 4 * s, light, radius=1.2 * s)
        c.rect(x, y + 2 * s, x + 22 * s, y + 18 * s, light, radius=2 * s)
        c.rect(x + 1 * s, y + 6 * s, x + 21 * s, y + 17 * s, tuple(min(255, v + 28) for v in light[:3]) + (255,),
               radius=1.5 * s)
    folder(12 * s, 13 * s, (235, 190, 70, 255))
    folder(width - 36 * s, 13 * s, (235, 190, 70, 255))
    # Documents on their way from the left folder to the right one, fading in.
    span = width - 36 * s - 40 * s
    for i in range(5):
        x = 40 * s + span * (i + 0.5) / 5
        alpha = 90 + 33 * i
        c.rect(x - 4 * s, 15 * s, x + 4 * s, 26 * s, (255, 255, 255, alpha), radius=1 * s)
        c.rect(x - 2.5 * s, 18 * s, x + 2.5 * s, 18.8 * s, (70, 120, 190, alpha))
        c.rect(x - 2.5 * s, 21 * s, x + 1.5 * s, 21.8 * s, (70, 120, 190, alpha))
    c.polygon([(width - 44 * s, 16 * s), (width - 38 * s, 21 * s), (width - 44 * s, 26 * s)], (255, 255, 255, 220))
    c.rect(0, height - 2 * s, width, height, (240, 170, 40, 255))
    return c


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    outputs = {
        "Progress.png": lambda: png(progress_banner(480, 90)),
        "Document.ico": lambda: ico([document_icon(n) for n in (16, 32, 48, 64)]),
        "Delete.ico": lambda: ico([delete_icon(n) for n in (16, 32, 48, 64)]),
    }
    for name, make in outputs.items():
        data = make()
        path = os.path.join(out, name)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
