#!/usr/bin/env python3
"""Writes the seed inputs of the plot's fuzz target into fuzz_plotix.corpus.

Each seed is a sequence of calls in the input format PlotixCalls.cpp reads
(an operation byte, then its arguments); the encoders below follow that
reader and must change with it. Inputs kept because they once failed
(crash-*) are fuzzer output and are not written here.

    tests/plot/plotix_seeds.py tests/plot/fuzz_plotix.corpus
"""
import os
import struct
import sys

out = sys.argv[1]
# The seam values of the reader (kFloats, kInts in PlotixCalls.cpp), picked
# by index.
FL = [0.0, -0.0, 1.0, -1.0, 0.5, 10.0, 819.0, 1000.0, 1e12, 2147483647.0, 1e38, -1e38, 2.9e38,
      'FLT_MAX', '-FLT_MAX', 'FLT_MIN', 'denorm', 1e-30, 'inf', '-inf', 'nan']
INTS = [0, 1, -1, 10, 200, 819, 1000, 2000, 65535, 1 << 24, 2**31-1, 2**31-2, -2**31]


class S:
    """One input: each method appends a call (or an argument) as the reader
    takes it."""
    def __init__(s): s.b = bytearray()
    def u8(s, v): s.b += bytes([v & 0xFF]); return s
    def u16(s, v): s.b += struct.pack('>H', v & 0xFFFF); return s
    def u32(s, v): s.b += struct.pack('>I', v & 0xFFFFFFFF); return s
    def real(s, v):
        if v in FL:
            return s.u8(2).u8(FL.index(v))
        if isinstance(v, float) and v == int(v) and -128 <= v < 128:
            return s.u8(0).u8(int(v))
        return s.u8(3).u32(struct.unpack('>I', struct.pack('>f', v))[0])
    def whole(s, v):
        if v in INTS: return s.u8(1).u8(INTS.index(v))
        if -32768 <= v < 32768: return s.u8(0).u16(v)
        return s.u8(2).u32(v)
    def coord(s, v):
        if 0 <= v < 1200: return s.u8(0).u16(v)
        if 0 <= v < 65536: return s.u8(200).u16(v)
        return s.u8(255).u32(v)
    # operations
    def rect4(s, l, t, r, b):
        s.u8(0); [s.coord(v) for v in (l, t, r, b)]; return s
    def xrange(s, a, b): return s.u8(2).real(a).real(b).whole(1)
    def realrange(s, a, b): return s.u8(3).whole(a).whole(b)
    def chrange(s, ch, mn, mx):
        s.u8(4).u8(ch).real(mn).real(mx)
        return s.real(1.0) if ch == 0 else s
    def display(s, ch, v): return s.u8(5).u8(ch).whole(v)
    def types(s, *t):
        s.u8(6)
        for v in t:
            if v == 0: s.u8(0)
            elif 64 <= v < 192: s.u8(v)
            else: s.u8(200).u16(v)
        return s
    def buffer(s, n): return s.u8(7).u8(1).u16(n)
    def initial(s): return s.u8(8)
    def clear(s): return s.u8(9)
    def add(s, ch, i, v): return s.u8(10).u8(ch).u8(0).whole(i).real(v)
    def realtime(s, ch, v): return s.u8(11).u8(ch).real(v)
    def fill(s, ch, a, b, period): return s.u8(13).u8(ch).real(a).real(b).u8(period - 1)
    def copy(s, n, given=15): return s.u8(14).u8(1).u16(n).u8(given)
    def refresh(s): return s.u8(15)
    def rel(s, x, y): return s.u8(0).u16(x + 20).u16(y + 20)  # from the plot's top-left corner
    def absp(s, x, y): return s.u8(1).u16(x).u16(y)
    def dragrel(s, a, b):
        s.u8(16); s.rel(*a); s.rel(*b); return s.u8(1)
    def dragabs(s, a, b):
        s.u8(16); s.absp(*a); s.absp(*b); return s.u8(1)
    def clickrel(s, a): s.u8(17); return s.rel(*a)
    def paint(s): return s.u8(18)
    def color(s, id_, rgb): return s.u8(19).u8(id_ - 1024).u32(rgb)
    def showtext(s, id_): return s.u8(20).u16(id_)
    # the cursor, reference, export and spectrum calls (operation bytes 232..241)
    def setcursor(s, k, x): return s.u8(232).u8(k + 1).real(x)
    def showcursor(s, k, show): return s.u8(233).u8(k + 1).u8(1 if show else 0)
    def cursordrag(s, mod, a, moves=()):
        # mod: 0 Ctrl, 1 Shift, 2 both; how % 3 picks it, (how >> 2) % 3 the moves
        how = next(h for h in range(256) if h % 3 == mod and (h >> 2) % 3 == len(moves))
        s.u8(234).u8(how).rel(*a)
        for m in moves: s.rel(*m)
        return s
    def figures(s): return s.u8(235)
    def keep(s): return s.u8(236)
    def clearref(s): return s.u8(237)
    def picture(s, w, h): return s.u8(238).u8(w).u8(h)
    def command(s, id_): return s.u8(239).u8(id_ - 1030)
    def fit(s): return s.u8(240)
    def spectrum(s): return s.u8(241)  # the spectrum switch, WM_COMMAND 1036


# An owner's usual set-up: two channels of signals, one filled, a refresh.
def ordinary(s, points=1000, real=2000):
    return (s.types(256 + 1, 256 + 2, 0, 0).display(0, 1).display(1, 1).buffer(points)
             .xrange(0.0, float(points)).realrange(0, real)
             .chrange(0, -100.0, 100.0).chrange(1, -50.0, 50.0).fill(0, -30.0, 1.0, 60).refresh())

seeds = {}
seeds['seed-ordinary-zoom-in-and-out'] = ordinary(S()).paint().dragrel((40, 20), (120, 120)).paint().clickrel((50, 50)).copy(1000)
seeds['seed-zoom-not-whole-tens'] = ordinary(S()).dragrel((40, 20), (125, 120)).dragrel((7, 10), (93, 90))
seeds['seed-window-1e12'] = (S().types(257, 0, 0, 0).display(0, 1).buffer(200).realrange(0, 819)
                              .xrange(0.0, 1e12).refresh().dragabs((200, 60), (500, 250)))
seeds['seed-one-point-int-max-real'] = (S().types(257, 258, 0, 0).display(0, 1).buffer(1).realrange(0, 2**31-1)
                                         .xrange(0.0, 1.0).refresh().dragabs((200, 60), (500, 250)).paint())
seeds['seed-screen-at-int-max'] = S().rect4(2147483647, 0, 2147483647, 360).types(257, 0, 0, 0).display(0, 1).buffer(200).refresh().paint()
seeds['seed-screen-int-min-to-int-max'] = (S().rect4(0x80000000, 0, 0x7FFFFFFF, 360).types(257, 0, 0, 0).display(0, 1)
                                            .buffer(500).fill(0, -30.0, 1.0, 60).xrange(0.0, 500.0).realrange(0, 1000)
                                            .refresh().paint().dragabs((300, 50), (600, 250)))
seeds['seed-screen-20000x15000'] = S().rect4(0, 0, 20000, 15000).types(257, 0, 0, 0).display(0, 1).buffer(200).fill(0, 0.0, 1.0, 50).refresh().paint()
seeds['seed-sample-largest-float'] = ordinary(S(), 200, 200).add(0, 0, 'FLT_MAX').refresh().paint().add(0, 1, 1.0).refresh()
seeds['seed-sample-2.9e38'] = ordinary(S(), 200, 200).add(0, 0, 2.9e38).realtime(1, 2.9e38).refresh().paint()
seeds['seed-sample-1e38'] = ordinary(S(), 200, 200).add(0, 5, 1e38).refresh()
seeds['seed-sample-nan-inf'] = ordinary(S(), 200, 200).add(0, 5, 'nan').add(1, 6, 'inf').realtime(0, '-inf').refresh()
z = ordinary(S(), 1000, 1 << 24)
for k in range(15):
    z.dragrel((10, 10), (300, 200))
seeds['seed-zoom-to-the-limit'] = z.clickrel((5, 5)).clickrel((5, 5))
seeds['seed-colours-and-text'] = ordinary(S()).color(1026, 0x123456).color(1025, 0x000080).color(1027, 0x01000000).showtext(7).paint()
seeds['seed-cursors-and-figures'] = (ordinary(S()).setcursor(0, 100.0).setcursor(1, 600.5).figures()
                                     .cursordrag(0, (60, 40), [(200, 40)]).cursordrag(1, (300, 80)).paint()
                                     .dragrel((40, 20), (120, 120)).figures().showcursor(0, False)
                                     .command(1030).command(1031).setcursor(2, 5.0).showcursor(-1, True).figures())
seeds['seed-cursor-span-beyond-float'] = (S().types(257, 0, 0, 0).display(0, 1).buffer(1).realrange(0, 2**31-1)
                                          .setcursor(0, -1e38).setcursor(1, 1e38).figures())
seeds['seed-cursors-on-the-largest-floats'] = (ordinary(S(), 200, 200).add(0, 10, 'FLT_MAX').add(0, 11, '-FLT_MAX')
                                               .setcursor(0, 10.0).setcursor(1, 11.0).figures().paint())
seeds['seed-cursors-over-infinity'] = (ordinary(S(), 200, 200).add(0, 5, 'inf').add(1, 6, '-inf').add(1, 7, 'inf')
                                       .setcursor(0, 0.0).setcursor(1, 5.5).figures().paint())
seeds['seed-reference-kept-and-cleared'] = (ordinary(S()).keep().buffer(300).fill(0, 5.0, 0.0, 1).refresh().paint()
                                            .command(1033).command(1032).buffer(1200).refresh().paint().clearref().keep())
seeds['seed-reference-fitted'] = (ordinary(S()).keep().chrange(0, -5.0, 5.0).chrange(1, -5.0, 5.0).fill(0, 1.0, 0.0, 1)
                                  .fit().refresh().paint())
seeds['seed-small-pictures'] = (ordinary(S()).picture(16, 16).picture(1, 48).picture(0, 5)
                                .setcursor(0, 300.0).setcursor(1, 700.0).picture(48, 20).rect4(5000, 0, 5100, 100)
                                .refresh().picture(10, 10))
seeds['seed-spectrum-zoomed-and-back'] = (ordinary(S()).fill(1, 3.0, 7.0, 9).setcursor(0, 200.0).dragrel((40, 20), (300, 120))
                                           .spectrum().paint().dragrel((40, 20), (120, 120)).clickrel((50, 50))
                                           .cursordrag(0, (60, 40)).picture(32, 16).fill(0, 1.0, 2.0, 5).refresh()
                                           .spectrum().paint().clickrel((50, 50)).spectrum())
seeds['seed-spectrum-lost-and-vast-samples'] = (ordinary(S(), 200, 200).add(0, 5, 'nan').add(0, 6, 'inf').add(0, 7, 'FLT_MAX')
                                                .add(1, 9, '-FLT_MAX').spectrum().refresh().paint().buffer(12).refresh()
                                                .buffer(0).refresh().picture(0, 0).spectrum())
seeds['seed-spectrum-no-interval'] = (ordinary(S()).realrange(0, 0).spectrum().refresh().realrange(0, 2**31-1)
                                      .refresh().rect4(0, 0, 20000, 15000).refresh().paint().rect4(0, 0, 30, 20).refresh()
                                      .paint().spectrum())
os.makedirs(out, exist_ok=True)
for k, s in seeds.items():
    open(os.path.join(out, k), 'wb').write(bytes(s.b))
