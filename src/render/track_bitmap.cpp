/*
 * Converts premultiplied RGBA pixels either to straight colour for a wxImage or to ARGB words that
 * a cairo image surface reads in place. The word path looks up each channel in a table of the
 * unpremultiply and premultiply steps combined, so both routes end in equal pixels. SurfaceBitmap
 * fills the caller's buffer that way and wraps it without a copy, or returns a null bitmap where
 * cairo can't be used.
 */
#include "render/track_bitmap.h"

#include <algorithm>
#include <array>

#include "render/geometry/worker_pool.h"

#ifdef ZONALIS_HAVE_CAIRO
#include <cairo.h>
#endif

namespace zonalis {

namespace {

unsigned Unpremultiplied(unsigned value, unsigned alpha) {
  if (alpha == 255 || alpha == 0) return value;
  // Half of alpha is added to round to nearest; the cap holds a value above its alpha at 255.
  return std::min(255u, (value * 255 + alpha / 2) / alpha);
}

// The cairo renderer premultiplies a wxImage's straight colour by its
// alpha, rounding down; applied after Unpremultiplied, one table entry
// per premultiplied value and alpha.
const std::array<uint8_t, 65536>& RoundTrip() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> t{};
    for (unsigned alpha = 0; alpha < 256; ++alpha)
      for (unsigned value = 0; value < 256; ++value)
        t[alpha << 8 | value] = static_cast<uint8_t>(Unpremultiplied(value, alpha) * alpha / 255);
    return t;
  }();
  return table;
}

}  // namespace

void UnpremultiplyPixels(const uint8_t* p, size_t count, unsigned char* rgb, unsigned char* alpha) {
  for (size_t i = 0; i < count; ++i, p += 4, rgb += 3) {
    const unsigned a = p[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<unsigned char>(Unpremultiplied(p[c], a));
    alpha[i] = p[3];
  }
}

void PremultipliedWords(const uint8_t* p, size_t count, uint32_t* out) {
  const uint8_t* const table = RoundTrip().data();
  for (size_t i = 0; i < count; ++i, p += 4) {
    const uint32_t a = p[3];
    if (a == 0) {
      out[i] = 0;
      continue;
    }
    const uint8_t* const row = table + (a << 8);
    out[i] = a << 24 | uint32_t(row[p[0]]) << 16 | uint32_t(row[p[1]]) << 8 | row[p[2]];
  }
}

wxGraphicsBitmap SurfaceBitmap(wxGraphicsContext* gc, const uint8_t* rgba, int width, int rows,
                               std::vector<uint32_t>* words, WorkerPool* pool) {
#ifdef ZONALIS_HAVE_CAIRO
  if (!gc || width <= 0 || rows <= 0 || gc->GetRenderer()->GetName() != "cairo")
    return wxGraphicsBitmap();
  // The words are packed without row padding, so cairo's stride must be exactly four bytes a
  // pixel.
  if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4)
    return wxGraphicsBitmap();
  const size_t count = size_t(width) * size_t(rows);
  // Growing may move the storage, which a bitmap made earlier over the same words would still
  // point into.
  if (words->size() < count) words->resize(count);
  uint32_t* const out = words->data();
  // Parts cover separate pixel ranges, so workers never write the same word.
  auto convert = [&](int, size_t begin, size_t end) {
    PremultipliedWords(rgba + 4 * begin, end - begin, out + begin);
  };
  if (pool)
    pool->ForEachPart(count, 4096, pool->Workers() + 1, convert);
  else
    convert(0, 0, count);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(out), CAIRO_FORMAT_ARGB32, width, rows, width * 4);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return wxGraphicsBitmap();
  }
  // The bitmap takes this reference over.
  return gc->GetRenderer()->CreateBitmapFromNativeBitmap(surface);
#else
  (void)gc, (void)rgba, (void)width, (void)rows, (void)words, (void)pool;
  return wxGraphicsBitmap();
#endif
}

}  // namespace zonalis
