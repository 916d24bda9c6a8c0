// Lines of one direction arrow or wind barb in screen pixels (x to the right,
// y downward), ready for the drawing primitives.
#ifndef ZONALIS_RENDER_GEOMETRY_ARROW_GEOMETRY_H
#define ZONALIS_RENDER_GEOMETRY_ARROW_GEOMETRY_H

#include <vector>

namespace zonalis {

struct OverlaySegment {
  double x1, y1, x2, y2;
};

enum class ArrowStyle { Barbs, Length };

// The settings' DirectionArrowsLengthType: 0 is barbs, anything else length.
inline ArrowStyle ArrowStyleFromSetting(int lengthType) {
  return lengthType == 0 ? ArrowStyle::Barbs : ArrowStyle::Length;
}

struct ArrowTypeConstants {
  double componentScale;  // Length style: U and V are multiplied by this
  double minimumSpeed;    // Length style: slower flows are not drawn
  double speedPerTick;    // Barbs style: speed counted by one feather
};

// Wind (0) and current (1) have arrows; false for every other type.
bool ArrowConstantsForType(int type, ArrowTypeConstants* constants);

// The number of feathers for a speed: ceil(speed / perTick) - 1 above one
// tick's worth, none otherwise; at most kMaxBarbTicks, so that an absurd speed
// from a damaged file cannot stall the redraw.
constexpr int kMaxBarbTicks = 40;
int BarbTickCount(double speed, double speedPerTick);

// The half-shaft in pixels from the centre to the tail; the tip lies at
// centre minus this. False when nothing is drawn (NaN, too slow, no
// direction, not an arrow type).
bool ArrowHalfShaft(int type, ArrowStyle style, double u, double v, double size, double* hx,
                    double* hy);

// Appends the shaft, then the feathers (barbs only), then the two head lines
// of the arrow about pixel (px, py). False and nothing appended when nothing
// is drawn at this position.
bool AppendArrowSegments(int type, ArrowStyle style, double u, double v, double size, double px,
                         double py, std::vector<OverlaySegment>* out);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_ARROW_GEOMETRY_H
