/*
 * Turns one cell's gale, calm, direction and speed figures into line coordinates and a centre
 * figure, without drawing anything. BuildWindRose resets the output, picks the figure through
 * CentreFigure, then makes one petal per sector that has weight and hands its tip to
 * AddSpeedTicks. Petal length follows the sector's share of the total weight, tick count its mean
 * speed.
 */
#include "render/geometry/wind_rose.h"

#include <algorithm>
#include <cmath>

#include "query/angles.h"

namespace zonalis {

RoseFigure CentreFigure(int galePercent, int calmPercent) {
  // With 10 percent calms, 6 percent gales win (12 > 10) but 5 do not: a tie goes to the calms.
  if (2 * galePercent > calmPercent) return RoseFigure::Gale;
  if (calmPercent != 0) return RoseFigure::Calm;
  return RoseFigure::None;
}

namespace {

// Ticks count the sector's mean speed: one per 5 knots past the first 2, in
// pairs on alternate sides, each pair a little nearer the centre.
void AddSpeedTicks(double meanSpeed, double theta, double bx, double by, double ex, double ey,
                   std::vector<RoseLine>* ticks) {
  const double turn = 2 * kPi / 3;
  double sigma = 1;
  // A started step counts: 12 knots give two ticks (12, 7), 13 give three (13, 8, 3).
  for (double m = meanSpeed; m > ROSE_KNOTS_UNTICKED; m -= ROSE_KNOTS_PER_TICK) {
    double phi = theta + sigma * turn;
    ticks->push_back(
        {bx, by, bx + ROSE_TICK_LENGTH * std::cos(phi), by - ROSE_TICK_LENGTH * std::sin(phi)});
    sigma = -sigma;
    if (sigma > 0) {
      bx -= ROSE_TICK_PAIR_STEP * ex;
      by -= ROSE_TICK_PAIR_STEP * ey;
    }
  }
}

}  // namespace

bool BuildWindRose(const WindCell& cell, int directionCount, double cx, double cy, double size,
                   WindRoseGeometry* out) {
  *out = WindRoseGeometry();
  out->cx = cx;
  out->cy = cy;
  if (cell.galePercent == WIND_NO_DATA) return false;

  out->figure = CentreFigure(cell.galePercent, cell.calmPercent);
  if (out->figure == RoseFigure::Gale) out->figureValue = cell.galePercent;
  if (out->figure == RoseFigure::Calm) out->figureValue = cell.calmPercent;

  // Without weights the rose is still valid: circle and centre figure, no petals.
  if (directionCount <= 0 || !cell.directionWeights || !cell.speedWeights) return true;
  int total = 0;
  for (int i = 0; i < directionCount; ++i) total += cell.directionWeights[i];
  if (total == 0) return true;

  for (int i = 0; i < directionCount; ++i) {
    int weight = cell.directionWeights[i];
    // This also keeps the mean speed below from dividing by zero.
    if (weight == 0) continue;
    RosePetal petal;
    petal.sector = i;
    petal.share = double(weight) / total;

    // Sector 0 points left, a quarter turn later downward (screen y grows down).
    double theta = i * 2 * kPi / directionCount;
    double ex = -std::cos(theta), ey = std::sin(theta);
    double length = ROSE_INNER_RADIUS + std::min(petal.share, ROSE_SHARE_CAP) * size;
    double ax = cx + ROSE_INNER_RADIUS * ex, ay = cy + ROSE_INNER_RADIUS * ey;
    double bx = cx + length * ex, by = cy + length * ey;

    if (petal.share < ROSE_SHARE_CAP) {
      petal.lines.push_back({ax, ay, bx, by});
    } else {
      petal.cutOpen = true;
      petal.labelX = int((ax + bx) / 2);
      petal.labelY = int((ay + by) / 2);
      petal.labelValue = 100 * petal.share;
      // The middle half stays open: with size 100 a capped petal runs from radius 12 to 47,
      // leaving 20.75 to 38.25 free.
      petal.lines.push_back({ax, ay, (3 * ax + bx) / 4, (3 * ay + by) / 4});
      petal.lines.push_back({(ax + 3 * bx) / 4, (ay + 3 * by) / 4, bx, by});
    }

    double meanSpeed = double(cell.speedWeights[i]) / weight;
    AddSpeedTicks(meanSpeed, theta, bx, by, ex, ey, &petal.ticks);
    out->petals.push_back(std::move(petal));
  }
  return true;
}

}  // namespace zonalis
