#pragma once
// One-pixel polylines written straight into a 32-bit layer's memory.
//
// The traces must look exactly as QPainter draws them with a cosmetic solid
// pen without antialiasing (the plot's pictures, tests and exported files
// depend on those pixels), but the painter spends most of a refresh on its
// per-segment set-up. Qt's raster engine walks such a line in 26.6 fixed
// point along its longer axis, lights the pixel under the line's 16.16 minor
// coordinate at every step, leaves out the end pixel, and between the
// segments of one polyline keeps the last pixel and the direction it was
// drawn in: a segment that would light that pixel again starts one step
// later, one that turns back is lengthened by half a pixel at the turn, and
// one that would leave a gap after a change of direction starts one step
// earlier. Lines are first cut to one pixel around the image, and a cut
// forgets the last pixel. This file does the same walk for whole-pixel
// points, so a polyline drawn here lights the same pixels as the painter's.

#include <QImage>
#include <QPoint>
#include <QRgb>

// Draws the polyline pts[0..n) in colour c (opaque) into img, which must be
// Format_RGB32 or Format_ARGB32_Premultiplied; pixels outside the image are
// not drawn. Fewer than two points draw nothing, as with the painter.
void drawCosmeticPolyline(QImage &img, const QPoint *pts, int n, QRgb c);

// True for the formats drawCosmeticPolyline writes.
bool rasterFormat(const QImage &img);
