// What a drawing kept from one frame to the next is keyed by: the fields of
// the host's viewport a projection may read, and the view as the plug-in's
// own Mercator arithmetic takes it.
#ifndef ZONALIS_RENDER_VIEW_KEYS_H
#define ZONALIS_RENDER_VIEW_KEYS_H

#include "plotara/plugin.h"
#include "render/geometry/mercator_pixels.h"

namespace zonalis {

// Every field the projection may read.
inline bool SameView(const PlugIn_ViewPort& a, const PlugIn_ViewPort& b) {
  return a.centreLat == b.centreLat && a.centreLon == b.centreLon &&
         a.viewScalePpm == b.viewScalePpm && a.skew == b.skew && a.rotation == b.rotation &&
         a.chartScale == b.chartScale && a.canvasWidth == b.canvasWidth &&
         a.canvasHeight == b.canvasHeight && a.viewRectWidth == b.viewRectWidth &&
         a.viewRectHeight == b.viewRectHeight && a.latMin == b.latMin && a.latMax == b.latMax &&
         a.lonMin == b.lonMin && a.lonMax == b.lonMax && a.bValid == b.bValid &&
         a.projection == b.projection;
}

// Only such views can be projected without the host.
inline bool IsNorthUpMercator(const PlugIn_ViewPort& vp) {
  return vp.projection == 0 && vp.rotation == 0 && vp.skew == 0;
}

inline MercatorView MercatorViewOf(const PlugIn_ViewPort& vp) {
  MercatorView view;
  view.centreLat = vp.centreLat;
  view.centreLon = vp.centreLon;
  view.pixelsPerMetre = vp.viewScalePpm;
  view.width = vp.canvasWidth;
  view.height = vp.canvasHeight;
  return view;
}

}  // namespace zonalis

#endif  // ZONALIS_RENDER_VIEW_KEYS_H
