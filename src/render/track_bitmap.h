// The track raster (premultiplied RGBA bytes) as a bitmap of a drawing
// context's graphics context, for laying over in one call.
#ifndef ZONALIS_RENDER_TRACK_BITMAP_H
#define ZONALIS_RENDER_TRACK_BITMAP_H

#include <wx/graphics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zonalis {

class WorkerPool;

// Straight colour and coverage from premultiplied pixels, as a wxImage
// takes them: count pixels of rgba into rgb (3 bytes each) and alpha.
void UnpremultiplyPixels(const uint8_t* rgba, size_t count, unsigned char* rgb,
                         unsigned char* alpha);

// What the context's own conversion makes of the pixels after
// UnpremultiplyPixels, as 32-bit premultiplied ARGB words (the image
// surface layout of the cairo renderer), without the round trip.
void PremultipliedWords(const uint8_t* rgba, size_t count, uint32_t* out);

// rows x width pixels of rgba (rows after rows, no padding) as a bitmap of
// gc: written straight into an image surface over `words` (kept by the
// caller, and to outlive the bitmap) where the context is the cairo
// renderer's, else null (then the caller goes through a wxImage). The
// pixels equal those of CreateBitmapFromImage of the unpremultiplied image.
wxGraphicsBitmap SurfaceBitmap(wxGraphicsContext* gc, const uint8_t* rgba, int width, int rows,
                               std::vector<uint32_t>* words, WorkerPool* pool);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_TRACK_BITMAP_H
