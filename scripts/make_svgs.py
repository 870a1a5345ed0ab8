#!/usr/bin/env python3
"""Writes every SVG picture into assets/svg/ (the output is committed; rerun after an edit).

Small pictures are built from whole-pixel rectangles and .5-aligned strokes so they stay crisp
at 16 and 20 pixels; the 48-pixel kind pictures have their own, more detailed layouts.
"""
import math
import os
import random

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'svg')

# One palette for the whole set.
INK = '#2a2f3a'          # the dark outline
PAGE = '#ffffff'
PAGE_EAR = '#d5dbe6'
PAGE_LINE = '#9aa8bc'
PAGE_EDGE = '#5b6475'
GREEN, GREEN_HI, GREEN_INK = '#3fae3a', '#8ee07a', '#1d5a1b'
RED, RED_HI, RED_INK = '#e0332b', '#ff8a7a', '#6e1410'
PURPLE, PURPLE_HI, PURPLE_INK = '#8e4fd0', '#c9a2f2', '#3e1a66'
BLUE, BLUE_HI, BLUE_INK = '#2f7fd8', '#8cc4ff', '#173e6e'
YELLOW, YELLOW_HI, YELLOW_DK, YELLOW_INK = '#f4c430', '#ffe58a', '#d19a12', '#6b4a05'
DISK, DISK_INK, METAL = '#3d5e98', '#1b2947', '#c9ced8'


def svg(size, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '%s</svg>\n' % (size, size, size, size, ''.join(body)))


def rect(x, y, w, h, fill):
    return '<rect x="%g" y="%g" width="%g" height="%g" fill="%s"/>\n' % (x, y, w, h, fill)


def path(d, fill='none', stroke=None, width=1, extra=''):
    s = '<path d="%s" fill="%s"' % (d, fill)
    if stroke:
        s += ' stroke="%s" stroke-width="%g" stroke-linejoin="round"' % (stroke, width)
    return s + extra + '/>\n'


def poly(points, fill, stroke=None, width=1):
    d = 'M' + ' L'.join('%.2f,%.2f' % p for p in points) + ' Z'
    return path(d, fill, stroke, width)


def line(x1, y1, x2, y2, stroke, width=1, cap='butt'):
    return ('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" '
            'stroke-linecap="%s"/>\n' % (x1, y1, x2, y2, stroke, width, cap))


# ---------------------------------------------------------------- 16-pixel parts

def page(x0, y0, x1, y1, lines=True):
    """A white sheet with a folded corner, outline on the pixel edges x0..x1, y0..y1."""
    ear = 3
    out = [path('M%g,%g H%g L%g,%g V%g H%g Z' % (x0 + .5, y0 + .5, x1 - ear - .5, x1 - .5,
                                                 y0 + ear + .5, y1 - .5, x0 + .5),
                PAGE, PAGE_EDGE)]
    out.append(path('M%g,%g V%g H%g' % (x1 - ear - .5, y0 + .5, y0 + ear + .5, x1 - .5),
                    PAGE_EAR, PAGE_EDGE))
    if lines:
        y = y0 + 5
        while y <= y1 - 3:
            out.append(rect(x0 + 2, y, x1 - x0 - 4 - (2 if y == y0 + 5 else 0), 1, PAGE_LINE))
            y += 2
    return out


def one_page():
    return page(2, 0, 14, 16)


def two_pages():
    return page(5, 0, 16, 12, lines=False) + page(1, 3, 12, 16)


def plus_sign(cx, cy, fill=GREEN, hi=GREEN_HI, ink=GREEN_INK):
    """A 9 x 9 plus whose arms are 3 pixels thick with a 1-pixel outline; (cx, cy) its top left."""
    x, y = cx, cy
    out = [rect(x + 2, y, 5, 9, ink), rect(x, y + 2, 9, 5, ink),
           rect(x + 3, y + 1, 3, 7, fill), rect(x + 1, y + 3, 7, 3, fill),
           rect(x + 3, y + 1, 1, 3, hi), rect(x + 1, y + 3, 3, 1, hi)]
    return out


def minus_sign(x, y):
    return [rect(x, y + 2, 9, 5, RED_INK), rect(x + 1, y + 3, 7, 3, RED), rect(x + 1, y + 3, 7, 1, RED_HI)]


def exclamation(x, y):
    """A red exclamation mark 4 pixels wide, 12 high, (x, y) its top left."""
    return [path('M%g,%g H%g L%g,%g H%g Z' % (x + .5, y + .5, x + 3.5, x + 3, y + 8.5, x + 1), RED, RED_INK),
            rect(x + 1, y + 1, 1, 3, RED_HI),
            rect(x + .5, y + 9.5, 3, 2.5, RED), path('M%g,%g h3 v3 h-3 Z' % (x + .5, y + 9.5), RED, RED_INK)]


def arrow(tip, angle, length, colour, hi, ink, shaft=1.2, head=3.6, head_len=4.5):
    """An arrow whose tip is at `tip`, pointing along `angle` degrees (0 = right, y down).

    Rasterised here, pixel by pixel, with a one-pixel outline around it: a diagonal arrow
    drawn as a polygon would blur into half-covered pixels at 16 x 16."""
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)

    def filled(px, py):
        if not (0 <= px < 16 and 0 <= py < 16):
            return False
        dx, dy = px + .5 - tip[0], py + .5 - tip[1]
        along = -(dx * ca + dy * sa)      # distance back from the tip
        across = abs(-dx * sa + dy * ca)
        if along < -0.3 or along > length:
            return False
        if along <= head_len:
            return across <= (along + 0.3) * head / head_len
        return across <= shaft
    cells = {(x, y) for x in range(16) for y in range(16) if filled(x, y)}
    out = []
    for x in range(16):
        for y in range(16):
            if (x, y) not in cells and any((x + i, y + j) in cells for i in (-1, 0, 1) for j in (-1, 0, 1)):
                out.append(rect(x, y, 1, 1, ink))
    for x, y in sorted(cells):
        lit = (x, y - 1) not in cells
        out.append(rect(x, y, 1, 1, hi if lit else colour))
    return out


def floppy(x0, y0, n):
    """A floppy disk n pixels square with its top left at (x0, y0)."""
    c = 2 if n >= 12 else 1
    out = [path('M%g,%g H%g L%g,%g V%g H%g Z' % (x0 + .5, y0 + .5, x0 + n - c - .5, x0 + n - .5,
                                                 y0 + c + .5, y0 + n - .5, x0 + .5), DISK, DISK_INK)]
    sw = n // 2 + 1  # shutter
    sx = x0 + (n - sw) // 2 + (0 if n >= 12 else 0)
    out.append(rect(sx, y0 + 1, sw, n // 3, METAL))
    out.append(rect(sx + sw - 3, y0 + 2, 2, max(1, n // 3 - 2), DISK))
    lh = n - n // 3 - 4
    out.append(rect(x0 + 2, y0 + n - 1 - lh, n - 4, lh, PAGE))
    for yy in range(y0 + n - lh + 1, y0 + n - 2, 2):
        out.append(rect(x0 + 3, yy, n - 6, 1, PAGE_LINE))
    return out


def main_pictures():
    pics = {}
    pics[0] = one_page() + plus_sign(7, 7)
    pics[1] = one_page() + minus_sign(7, 7)
    pics[2] = one_page()
    pics[3] = two_pages()
    pics[4] = page(0, 0, 11, 16) + exclamation(11, 2)
    pics[5] = page(3, 0, 12, 10, lines=False) + page(0, 3, 10, 16) + exclamation(11, 2)
    pics[6] = two_pages() + plus_sign(7, 7)
    # 7: magnifying glass over two pages
    pics[7] = two_pages() + [
        line(11.5, 11.5, 14.5, 14.5, INK, 4, 'round'), line(11.8, 11.8, 14.3, 14.3, '#8a5a2b', 2, 'round'),
        '<circle cx="8.5" cy="8.5" r="4" fill="#cfe6ff" fill-opacity="0.85" stroke="%s" stroke-width="1.6"/>\n' % INK,
        path('M6.3,8.2 A2.4,2.4 0 0 1 8.2,6.3', 'none', '#ffffff', 1.2)]
    # 8: funnel over a page
    pics[8] = one_page() + [
        path('M4.5,5.5 H15.5 L11.5,10.5 V14.5 H8.5 V10.5 Z', '#f08a24', '#6a3205'),
        rect(5, 6, 10, 1, '#ffc27a')]
    # 9: green arrow leaving a page towards the upper left
    pics[9] = page(4, 2, 16, 16) + arrow((1, 1), -135, 11, GREEN, GREEN_HI, GREEN_INK)
    # 10, 11: purple arrow entering a page / two stacked pages
    pics[10] = page(4, 2, 16, 16) + arrow((11.5, 11.5), 45, 11.5, PURPLE, PURPLE_HI, PURPLE_INK)
    pics[11] = page(7, 0, 16, 11, lines=False) + page(3, 3, 14, 16) + \
        arrow((10.5, 11.5), 45, 11, PURPLE, PURPLE_HI, PURPLE_INK)
    # 12: red cross over two pages
    pics[12] = two_pages() + [
        line(8, 8, 13.8, 13.8, RED_INK, 4.2, 'round'), line(13.8, 8, 8, 13.8, RED_INK, 4.2, 'round'),
        line(8, 8, 13.8, 13.8, RED, 2.2, 'round'), line(13.8, 8, 8, 13.8, RED, 2.2, 'round')]
    # 13, 14: arrows over a floppy disk
    pics[13] = floppy(4, 4, 12) + arrow((1, 1), -135, 10, GREEN, GREEN_HI, GREEN_INK)
    pics[14] = floppy(4, 4, 12) + arrow((10, 10), 45, 10, PURPLE, PURPLE_HI, PURPLE_INK)
    # 15: a kitchen blender: lidded glass jug with a handle on a motor base
    pics[15] = [
        rect(5, 0, 7, 2, INK), rect(6, 1, 5, 1, '#55606f'),
        path('M3.5,2.5 H13.5 L11.5,10.5 H5.5 Z', '#d6efff', INK),
        path('M4.8,5.5 H12.2 L11.5,9.5 H5.5 Z', '#ff8aa0', 'none'),
        rect(5, 4, 1, 5, '#ffffff'),
        rect(6, 9, 5, 1, INK), rect(8, 8, 1, 2, INK),
        path('M12.5,3.5 H14.5 V8.5 H12.1', 'none', INK, 1),
        path('M4.5,10.5 H12.5 L14.5,15.5 H2.5 Z', '#c93a32', INK),
        rect(5, 11, 7, 1, '#ec7a6e'),
        rect(7, 12, 3, 3, INK), rect(8, 13, 1, 1, '#ffd24a')]
    # 16: red arrow pointing into an open door
    pics[16] = [
        rect(4, 0, 9, 16, '#5a3a1c'), rect(5, 1, 7, 15, '#20242d'),
        rect(5, 14, 7, 2, '#3a3f4b'),
        path('M11.5,1.5 L15.5,0.5 V15.5 L11.5,14.5 Z', '#c98a46', '#5a3a1c'),
        rect(13, 8, 1, 2, '#ffe08a'),
    ] + arrow((11, 8), 0, 10, RED, RED_HI, RED_INK, shaft=1.5, head=4, head_len=4.5)
    # 17: an eraser over pages
    eraser = []
    a = math.radians(-40)
    ca, sa = math.cos(a), math.sin(a)

    def rot(px, py, ox=10.0, oy=11.5):
        return (ox + px * ca - py * sa, oy + px * sa + py * ca)
    eraser.append(poly([rot(-6, -2.5), rot(6, -2.5), rot(6, 2.5), rot(-6, 2.5)], '#3f78d0', INK))
    eraser.append(poly([rot(-6, -2.5), rot(-1, -2.5), rot(-1, 2.5), rot(-6, 2.5)], '#ff9db4', INK))
    eraser.append(line(*rot(-5.2, -1.2), *rot(-1.8, -1.2), '#ffd6e0', 1))
    pics[17] = two_pages() + eraser
    # 18: an opened yellow folder with a curved arrow
    pics[18] = [
        path('M0.5,4.5 H5.5 L6.5,5.5 H12.5 V15.5 H0.5 Z', YELLOW_DK, YELLOW_INK),
        rect(1, 7, 11, 1, '#ffffff'),
        path('M0.5,15.5 L3.5,9.5 H15.5 L12.5,15.5 Z', YELLOW, YELLOW_INK),
        rect(4, 10, 10, 1, YELLOW_HI),
        path('M6.5,7.5 C6.5,3.5 9,1.5 12.5,2.5', 'none', GREEN_INK, 3.2),
        path('M6.5,7.5 C6.5,3.5 9,1.5 12.5,2.5', 'none', GREEN, 1.4),
        poly([(11.5, -0.2), (15.5, 2.8), (11.2, 5.2)], GREEN, GREEN_INK)]
    pics[19] = floppy(1, 1, 14)
    pics[20] = floppy(0, 0, 12) + [rect(x, 13, 3, 3, INK) for x in (4, 8, 12)] + \
        [rect(x + 1, 14, 1, 1, '#8a94a8') for x in (4, 8, 12)]
    # 21: a spreadsheet document
    sheet = page(1, 0, 15, 16, lines=False)
    sheet.append(rect(3, 5, 10, 2, GREEN))
    for yy in (7, 9, 11, 13):
        sheet.append(rect(3, yy, 10, 1, '#bfe3b6') if yy == 9 else rect(3, yy, 10, 1, '#ffffff'))
    sheet.append(path('M2.5,4.5 H13.5 V14.5 H2.5 Z M2.5,6.5 H13.5 M2.5,8.5 H13.5 M2.5,10.5 H13.5 '
                      'M2.5,12.5 H13.5 M6.5,4.5 V14.5 M10.5,4.5 V14.5', 'none', '#4c8a46', 1))
    pics[21] = sheet
    # 22: a white letter i in a blue speech bubble
    pics[22] = [
        path('M3.5,0.5 H12.5 Q15.5,0.5 15.5,3.5 V8.5 Q15.5,11.5 12.5,11.5 H7.5 L2.5,15.5 L3.5,11.5 '
             'Q0.5,11.5 0.5,8.5 V3.5 Q0.5,0.5 3.5,0.5 Z', BLUE, BLUE_INK),
        path('M3,2 H12', 'none', BLUE_HI, 1),
        rect(7, 2, 2, 2, '#ffffff'), rect(6, 5, 3, 1, '#ffffff'), rect(7, 5, 2, 5, '#ffffff'),
        rect(6, 9, 4, 1, '#ffffff')]
    return pics


# ---------------------------------------------------------------- crystals and stones

def mix(c1, c2, t):
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return '#%02x%02x%02x' % tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


class Tones:
    """Light, mid, dark and outline shades of one base colour."""

    def __init__(self, base, ink=None, dark=None):
        self.light = mix(base, '#ffffff', 0.45)
        self.mid = base
        self.dark = dark or mix(base, '#000000', 0.35)
        self.ink = ink or mix(base, '#000000', 0.72)
        self.shine = mix(base, '#ffffff', 0.8)


def crystal(base, angle, w, h, tip, tones, ink_w, detail):
    """A hexagonal prism with a pointed end, standing on `base`, leaning by `angle` degrees.

    The outline is drawn first at twice its width and covered by the faces, so it sits outside
    the silhouette and separates crystals that overlap."""
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)

    def T(px, py):
        return (base[0] + px * ca - py * sa, base[1] + px * sa + py * ca)
    k = w / 3.0
    sil = [T(-w, 0), T(-w, -h), T(0, -h - tip), T(w, -h), T(w, 0)]
    out = [poly(sil, tones.ink, tones.ink, 2 * ink_w)]
    out.append(poly([T(-w, 0), T(-k, 0), T(-k, -h), T(-w, -h)], tones.light))
    out.append(poly([T(-k, 0), T(k, 0), T(k, -h), T(-k, -h)], tones.mid))
    out.append(poly([T(k, 0), T(w, 0), T(w, -h), T(k, -h)], tones.dark))
    out.append(poly([T(-w, -h), T(-k, -h), T(0, -h - tip)], tones.shine))
    out.append(poly([T(-k, -h), T(k, -h), T(0, -h - tip)], tones.light))
    out.append(poly([T(k, -h), T(w, -h), T(0, -h - tip)], tones.mid))
    if detail:
        out.append(line(*T(-w + k * 0.5, -h * 0.15), *T(-w + k * 0.5, -h * 0.8), tones.shine, ink_w * 0.8, 'round'))
    return out


def cluster(group, tones, s, ink_w, detail):
    """Crystals drawn back to front; each entry is (base, lean, half width, body, tip) in 20ths."""
    out = []
    for b, ang, w, h, tp in group:
        out += crystal((b[0] * s, b[1] * s), ang, w * s, h * s, tp * s, tones, ink_w, detail)
    return out


def shard(base, angle, w, h, tones, ink_w):
    """A thin blade: a long lozenge split into a light and a dark half."""
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)

    def T(px, py):
        return (base[0] + px * ca - py * sa, base[1] + px * sa + py * ca)
    sil = [T(0, 0), T(-w, -h * 0.3), T(0, -h), T(w, -h * 0.3)]
    return [poly(sil, tones.ink, tones.ink, 2 * ink_w),
            poly([T(0, 0), T(-w, -h * 0.3), T(0, -h)], tones.light),
            poly([T(0, 0), T(0, -h), T(w, -h * 0.3)], tones.dark),
            poly([T(-w * 0.55, -h * 0.32), T(0, -h), T(-w * 0.2, -h * 0.3)], tones.shine)]


def lump(points, peak, tones, ink_w):
    """An irregular faceted stone: a fan of facets from `peak`, each shaded by its facing."""
    out = [poly(points, tones.ink, tones.ink, 2 * ink_w)]
    cols = [tones.shine, tones.light, tones.mid, tones.dark]
    n = len(points)
    for i in range(n):
        p, q = points[i], points[(i + 1) % n]
        nx, ny = q[1] - p[1], -(q[0] - p[0])
        ln = math.hypot(nx, ny) or 1
        facing = (-(nx / ln) * 0.6 - (ny / ln) * 0.8)  # towards the upper-left light
        idx = 0 if facing > 0.6 else 1 if facing > 0.0 else 2 if facing > -0.6 else 3
        out.append(poly([peak, p, q], cols[idx]))
    return out


def iso_box(cx, top, half_w, depth, height, tones, ink_w):
    """An isometric box: (cx, top) the top corner of its top face."""
    t = [(cx, top), (cx + half_w, top + depth), (cx, top + 2 * depth), (cx - half_w, top + depth)]
    left = [t[3], t[2], (t[2][0], t[2][1] + height), (t[3][0], t[3][1] + height)]
    right = [t[2], t[1], (t[1][0], t[1][1] + height), (t[2][0], t[2][1] + height)]
    sil = [t[0], t[1], right[2], right[3], left[3], t[3]]
    return [poly(sil, tones.ink, tones.ink, 2 * ink_w), poly(t, tones.light),
            poly(left, tones.mid), poly(right, tones.dark)], (t, left, right)


def inside(pt, polygon):
    x, y = pt
    c = False
    for i in range(len(polygon)):
        (x1, y1), (x2, y2) = polygon[i], polygon[i - 1]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            c = not c
    return c


AZURITE = Tones('#1f74ff', '#0b2a6b')
BASALT = Tones('#a4c234', '#3a4a0c')
BISMUTH = Tones('#a3b4c6', '#3c4656')
BRIMSTONE = Tones('#ffd21a', '#7a5000', '#dc9a06')
CORALITE = Tones('#22c3bb', '#0a4a48')
FERRITE = Tones('#f57a1c', '#5e2604')
QUARTZITE = Tones('#9550cf', '#341456')
REGOLITH = Tones('#e3b22c', '#5e4203')
SILICATE = Tones('#dc2f2f', '#5a0a0a')
STONE = Tones('#8a5a34', '#3a2210')


def kind_pictures(n):
    """The ten kind pictures at n pixels (20 or 48), each laid out for its own size."""
    big = n >= 40
    s = n / 20.0
    iw = 1.4 if big else 0.5  # half the outline width
    pics = {}

    # 0 Azurite: a fan of bright blue shards from one root
    root = (10 * s, 18.6 * s)
    if big:
        fan = [(-48, 2.2, 11.5), (-27, 2.6, 15), (29, 2.6, 14.5), (50, 2.2, 11.5), (-8, 3.0, 17.5), (12, 2.4, 14)]
    else:
        fan = [(-50, 2.2, 11.5), (48, 2.2, 11), (-20, 2.6, 15), (16, 2.8, 16.5)]
    body = []
    for ang, w, h in fan:
        body += shard(root, ang, w * s, h * s, AZURITE, iw)
    pics[0] = body

    # 1 Basalt: a lumpy yellow-green mass of rounded facets
    if big:
        lumps = [([(6, 12), (6.5, 8), (9, 5.5), (13, 5.5), (15.5, 8.5), (15, 12.5), (11, 14)], (10.5, 9)),
                 ([(1.5, 17), (1.5, 13), (3.5, 10.5), (7, 10), (9.5, 12.5), (9.5, 17), (6, 19)], (5, 13.5)),
                 ([(10, 18), (10.5, 14), (13, 11.5), (16.5, 11.5), (18.5, 14.5), (18, 18), (14, 19.2)],
                  (14.5, 14.5)),
                 ([(7.5, 19), (8, 16.5), (10.5, 15.5), (12.5, 17), (12, 19.3)], (9.8, 17.2))]
    else:
        lumps = [([(6, 15), (7, 8), (11, 5.5), (15, 7.5), (16, 14), (12, 16.5)], (10.5, 10)),
                 ([(1.5, 16.5), (2, 11), (6, 9), (9.5, 12), (9.5, 18), (5, 18.5)], (5, 13)),
                 ([(10.5, 18.5), (11, 13.5), (15, 12), (18.5, 14.5), (18, 18.5)], (14.5, 15))]
    body = []
    for pts, pk in lumps:
        body += lump([(x * s, y * s) for x, y in pts], (pk[0] * s, pk[1] * s), BASALT, iw)
    if big:
        for x, y in ((9, 8.5), (4, 11), (13.5, 13)):
            body.append('<circle cx="%g" cy="%g" r="%g" fill="%s"/>\n' % (x * s, y * s, 0.6 * s, BASALT.shine))
    pics[1] = body

    # 2 Bismuth: a pale blue-grey stepped crystalline lump
    body = []
    if big:
        levels = [(9.2, 3.6, 5.4), (6.4, 2.5, 3.6), (3.8, 1.5, 2.8)]
    else:
        levels = [(9.0, 3.6, 5.4), (5.0, 2.0, 3.6)]
    top = 18.6 - 2 * levels[0][1] - levels[0][2]
    for i, (hw, d, hgt) in enumerate(levels):
        if i:
            # each smaller step stands centred on the top face of the one below
            top = top + levels[i - 1][1] - d - hgt
        step, (face, _, _) = iso_box(10 * s, top * s, hw * s, d * s, hgt * s, BISMUTH, iw)
        body += step
        if big:
            # the rainbow tarnish bismuth is known for, along the front edges of each step
            body.append(line(*face[3], *face[2], '#e4b6ef', 1.0, 'round'))
            body.append(line(*face[2], *face[1], '#a9dcef', 1.0, 'round'))
    # the rainbow sheen bismuth is known for, as a thin tint on the top step
    hw, d = levels[-1][0], levels[-1][1]
    body.append(poly([(10 * s, (top + 0.45 * d) * s), ((10 + hw * 0.55) * s, (top + d) * s),
                      (10 * s, (top + 1.55 * d) * s)], '#d9c7ef'))
    pics[2] = body

    # 3 Brimstone: a spiky golden-yellow cluster of needles
    if big:
        spikes = [(-70, 1.3, 9.5), (70, 1.3, 9.5), (-48, 1.5, 12), (48, 1.5, 12), (-24, 1.7, 15),
                  (24, 1.7, 15), (-8, 1.8, 17), (8, 1.7, 16)]
        rt = (10 * s, 18.2 * s)
    else:
        spikes = [(-62, 1.8, 9), (62, 1.8, 9), (-30, 2.1, 13.5), (30, 2.1, 13.5), (0, 2.4, 16.5)]
        rt = (10 * s, 18.4 * s)
    body = []
    for ang, w, h in spikes:
        body += shard(rt, ang, w * s, h * s, BRIMSTONE, iw)
    body.append('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s" stroke="%s" stroke-width="%g"/>\n'
                % (rt[0], rt[1] - 0.3 * s, 3.2 * s, 1.3 * s, BRIMSTONE.dark, BRIMSTONE.ink, iw * 2))
    pics[3] = body

    # 4 Coralite: one turquoise prism
    pics[4] = coralite(n)

    # 5 Ferrite: a cluster of chunky orange crystals
    if big:
        group = [((6.6, 18.5), -22, 2.6, 7.0, 2.6), ((13.4, 18.5), 24, 2.6, 7.5, 2.6),
                 ((8.0, 18.6), -10, 3.2, 10.0, 3.0), ((12.2, 18.6), 12, 2.9, 9.0, 2.8)]
    else:
        group = [((6.8, 18.5), -24, 3.0, 6.5, 2.6), ((13.2, 18.5), 24, 3.0, 6.5, 2.6),
                 ((10.0, 18.8), 0, 3.6, 10.0, 3.4)]
    pics[5] = cluster(group, FERRITE, s, iw, big)

    # 6 Quartzite: slim purple rods, nearly parallel
    if big:
        rods = [((5.0, 19.0), -14, 1.4, 10.5, 2.0), ((14.8, 19.0), 13, 1.4, 11.0, 2.0),
                ((7.7, 19.0), -5, 1.5, 14.0, 2.2), ((12.3, 19.0), 6, 1.5, 13.0, 2.2),
                ((10.0, 19.2), 0, 1.6, 15.0, 2.4)]
    else:
        rods = [((5.6, 19.0), -14, 1.6, 10.5, 2.2), ((14.4, 19.0), 14, 1.6, 10.5, 2.2),
                ((10.0, 19.2), 0, 1.9, 14.5, 2.6)]
    pics[6] = cluster(rods, QUARTZITE, s, iw, False)

    # 7 Regolith: a golden square frame with bevelled edges
    # at 20 pixels the edges sit on whole pixels
    o0, o1, i0, i1 = (2.0 * s, 18.0 * s, 7.0 * s, 13.0 * s) if big else (2, 18, 7, 13)
    ring = 'M%g,%g H%g V%g H%g Z M%g,%g V%g H%g V%g Z' % (
        o0 - iw, o0 - iw, o1 + iw, o1 + iw, o0 - iw, i0 + iw, i0 + iw, i1 - iw, i1 - iw, i0 + iw)
    body = [path(ring, REGOLITH.ink),
            poly([(o0, o0), (o1, o0), (i1, i0), (i0, i0)], REGOLITH.shine),
            poly([(o0, o0), (i0, i0), (i0, i1), (o0, o1)], REGOLITH.light),
            poly([(o1, o0), (o1, o1), (i1, i1), (i1, i0)], REGOLITH.mid),
            poly([(o0, o1), (i0, i1), (i1, i1), (o1, o1)], REGOLITH.dark),
            path('M%g,%g H%g V%g H%g Z' % (i0, i0, i1, i1, i0), 'none', REGOLITH.ink, 2 * iw)]
    if big:
        m = 2.2 * s
        body.append(path('M%g,%g H%g V%g H%g Z' % (o0 + m, o0 + m, o1 - m, o1 - m, o0 + m),
                         'none', REGOLITH.mid, 0.9))
    pics[7] = body

    # 8 Silicate: a cluster of red pointed crystals of several heights
    if big:
        group = [((5.2, 18.4), -22, 1.8, 7.0, 2.6), ((14.4, 18.4), 24, 1.8, 6.4, 2.4),
                 ((12.6, 18.6), 12, 2.1, 10.0, 3.0), ((7.4, 18.6), -11, 2.3, 12.5, 3.2)]
    else:
        group = [((5.6, 18.6), -24, 2.2, 6.4, 2.8), ((14.0, 18.6), 22, 2.2, 7.5, 2.8),
                 ((9.4, 18.8), -4, 2.6, 11.6, 3.4)]
    body = cluster(group, SILICATE, s, iw, big)
    body.append(poly([(2.5 * s, 18.6 * s), (17.5 * s, 18.6 * s), (16.5 * s, 19.4 * s), (3.5 * s, 19.4 * s)],
                     SILICATE.ink))
    pics[8] = body

    # 9 the empty slot: a brown speckled stone cube
    body, (top_f, left_f, right_f) = iso_box(10 * s, 1.8 * s, 8.2 * s, 4.4 * s, 8.6 * s, STONE, iw)
    rnd = random.Random(9 + n)
    count = 70 if big else 16
    placed = 0
    while placed < count:
        x, y = rnd.uniform(1, 19) * s, rnd.uniform(1, 19) * s
        for face, tone in ((top_f, STONE.dark), (left_f, STONE.ink), (right_f, STONE.light)):
            if inside((x, y), face):
                r = (rnd.uniform(0.35, 0.8) if big else 0.5) * s / (2.4 if big else 1)
                colour = tone if rnd.random() < 0.7 else STONE.shine
                if big:
                    body.append('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"/>\n' % (x, y, r, colour))
                else:
                    body.append(rect(math.floor(x), math.floor(y), 1, 1, colour))
                placed += 1
                break
    pics[9] = body
    return pics


def coralite(n, icon=False):
    """The turquoise prism: kind 4 and the application icon, drawn for each size."""
    s = n / 20.0
    big = n >= 48
    iw = 0.5 if n <= 20 else (0.9 if n <= 32 else 1.4)
    if n <= 16:
        # Straight up and pixel-aligned: at 16 pixels a tilt only blurs the faces.
        return [path('M3.5,5.5 L8,0.5 L12.5,5.5 V14.5 L8,15.5 L3.5,14.5 Z', CORALITE.mid, CORALITE.ink),
                rect(4, 6, 3, 8, CORALITE.light), rect(5, 6, 1, 7, CORALITE.shine),
                rect(10, 6, 2, 8, CORALITE.dark),
                poly([(4.2, 5.5), (8, 1.3), (8, 5.5)], CORALITE.shine),
                poly([(8, 1.3), (11.8, 5.5), (8, 5.5)], CORALITE.light)]
    # The icon fills more of its square than the kind picture, which sits in a row of others.
    w, h, tip, ang = (5.6 * s, 11.6 * s, 5.2 * s, 12) if icon else (4.6 * s, 11.4 * s, 4.8 * s, 14)
    out = crystal((10.4 * s, 19.0 * s), ang, w, h, tip, CORALITE, iw, big)
    if big:
        a = math.radians(ang)
        px, py = -w * 0.45, -h * 0.92
        out.append('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="#ffffff"/>\n'
                   % (10.4 * s + px * math.cos(a) - py * math.sin(a),
                      19.0 * s + px * math.sin(a) + py * math.cos(a), 0.45 * s))
    return out


def write(name, size, body):
    with open(os.path.join(OUT, name), 'w', encoding='ascii') as f:
        f.write(svg(size, body))


def main():
    os.makedirs(OUT, exist_ok=True)
    for i, body in main_pictures().items():
        write('main_16_%02d.svg' % i, 16, body)
    for n in (20, 48):
        for i, body in kind_pictures(n).items():
            write('hybrid_%d_%02d.svg' % (n, i), n, body)
    for n in (16, 32, 48, 64):
        write('icon_%d.svg' % n, n, coralite(n, icon=True))


if __name__ == '__main__':
    main()
