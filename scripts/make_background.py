#!/usr/bin/env python3
"""Writes assets/background.png: a 750 x 750 pale blue-grey paper texture that tiles seamlessly.

Only the standard library: the noise is periodic over the tile, so opposite edges match, and the
PNG is written with zlib and struct. The output is committed; rerun after an edit.
"""
import math
import os
import random
import struct
import zlib

SIZE = 750
BASE = (192, 207, 212)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'background.png')


def periodic_noise(rnd, cells):
    """Smooth value noise on a cells x cells lattice that wraps around the tile."""
    lattice = [[rnd.uniform(-1, 1) for _ in range(cells)] for _ in range(cells)]
    step = SIZE / cells
    out = [[0.0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        fy = y / step
        y0 = int(fy)
        ty = fy - y0
        ty = ty * ty * (3 - 2 * ty)
        r0, r1 = lattice[y0 % cells], lattice[(y0 + 1) % cells]
        row = out[y]
        for x in range(SIZE):
            fx = x / step
            x0 = int(fx)
            tx = fx - x0
            tx = tx * tx * (3 - 2 * tx)
            x1 = (x0 + 1) % cells
            x0 %= cells
            a = r0[x0] + (r0[x1] - r0[x0]) * tx
            b = r1[x0] + (r1[x1] - r1[x0]) * tx
            row[x] = a + (b - a) * ty
    return out


def main():
    rnd = random.Random(750)
    # Broad cloudiness, finer mottling and a per-pixel grain; lattice sizes divide the tile.
    layers = [(periodic_noise(rnd, 6), 3.0), (periodic_noise(rnd, 25), 2.2), (periodic_noise(rnd, 125), 1.6)]
    shade = [[sum(layer[y][x] * amp for layer, amp in layers) + rnd.uniform(-1.8, 1.8)
              for x in range(SIZE)] for y in range(SIZE)]
    # A few faint darker specks, wrapped at the edges like everything else.
    for _ in range(60):
        cx, cy = rnd.uniform(0, SIZE), rnd.uniform(0, SIZE)
        radius = rnd.uniform(0.6, 1.8)
        depth = rnd.uniform(6, 14)
        reach = int(radius + 2)
        for dy in range(-reach, reach + 1):
            for dx in range(-reach, reach + 1):
                px, py = int(cx) + dx, int(cy) + dy
                d = math.hypot(px + 0.5 - cx, py + 0.5 - cy)
                if d < radius + 1:
                    fall = max(0.0, min(1.0, radius + 1 - d))
                    shade[py % SIZE][px % SIZE] -= depth * fall
    # Keep the tile's average on the stated colour whatever the noise did.
    mean = sum(map(sum, shade)) / (SIZE * SIZE)
    raw = bytearray()
    for row in shade:
        raw.append(0)
        for v in row:
            v -= mean
            # The paper is a little bluer in its shadows.
            raw += bytes(max(0, min(255, round(c + v * k))) for c, k in zip(BASE, (1.0, 0.95, 0.85)))
    png = b'\x89PNG\r\n\x1a\n'

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(OUT, 'wb') as f:
        f.write(png)


if __name__ == '__main__':
    main()
