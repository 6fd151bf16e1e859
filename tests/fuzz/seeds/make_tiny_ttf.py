# Writes tiny.ttf, the font fuzz seed: three hand-made TrueType glyphs (run from this folder).
import struct

def glyph(points, box):
    xs = [p[0] for p in points]; ys = [p[1] for p in points]
    out = struct.pack('>hhhhh', 1, *box) + struct.pack('>H', len(points) - 1) + struct.pack('>H', 0)
    out += bytes([1] * len(points))
    px = py = 0
    for x, _ in points: out += struct.pack('>h', x - px); px = x
    for _, y in points: out += struct.pack('>h', y - py); py = y
    return out + (b'\0' if len(out) % 2 else b'')

glyphs = [b'', glyph([(50, 0), (550, 0), (300, 700)], (50, 0, 550, 700)),
          glyph([(50, 0), (50, 600), (550, 600), (550, 0)], (50, 0, 550, 600))]
glyf = b''.join(glyphs)
loca = b''; at = 0
for g in glyphs: loca += struct.pack('>H', at // 2); at += len(g)
loca += struct.pack('>H', at // 2)
head = struct.pack('>IIIIHHqqhhhhHHhhh', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                   0, 0, 550, 700, 0, 8, 2, 0, 0)
hhea = struct.pack('>Ihhh' + 'Hhhh' + 'hhh' + 'hhhh' + 'hH', 0x00010000, 800, -200, 0, 600, 0, 0, 600,
                   1, 0, 0, 0, 0, 0, 0, 0, 3)
maxp = struct.pack('>IH' + 'H' * 13, 0x00010000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0)
hmtx = struct.pack('>HhHhHh', 600, 0, 600, 50, 600, 50)
seg_end, seg_start, seg_delta = [0x42, 0xFFFF], [0x41, 0xFFFF], [1 - 0x41, 1]
sub = struct.pack('>HHHHHHH', 4, 0, 0, 4, 4, 1, 0) + struct.pack('>HH', *seg_end) + b'\0\0' + \
      struct.pack('>HH', *seg_start) + struct.pack('>hh', *seg_delta) + struct.pack('>HH', 0, 0)
sub = sub[:2] + struct.pack('>H', len(sub)) + sub[4:]
cmap = struct.pack('>HHHHI', 0, 1, 3, 1, 12) + sub
tables = sorted({b'cmap': cmap, b'glyf': glyf, b'head': head, b'hhea': hhea, b'hmtx': hmtx, b'loca': loca,
                 b'maxp': maxp}.items())
out = struct.pack('>IHHHH', 0x00010000, len(tables), 64, 2, len(tables) * 16 - 64)
offset = 12 + 16 * len(tables); body = b''
for tag, data in tables:
    out += tag + struct.pack('>III', 0, offset + len(body), len(data))
    body += data + b'\0' * (-len(data) % 4)
open('tiny.ttf', 'wb').write(out + body)
