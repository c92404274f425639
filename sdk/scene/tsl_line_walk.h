// The walk of the scene's line test: the four-connected run of tiles between
// two tiles, from the endpoint with the smaller major coordinate, each tile
// asked whether it stops the line. Tiles outside the box a caller gives
// stop nothing (for the scene's line test, the grid: every tile off it reads
// as attribute 0), so only the part of the run that can lie in the box is
// walked: a line to a tile millions of tiles off the grid, as a hostile
// message may name, costs no more than one across it. A box of every tile
// walks the whole run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace tsl {

// Tiles [x0, x1] x [y0, y1]; empty when x1 < x0 or y1 < y0.
struct TileBox {
  int64_t x0, y0, x1, y1;
};

// True when no tile of the run from (x0, y0) to (x1, y1) stops it:
// stops(x, y, startExempt) answers for one tile, and the start may only be
// left out when startExempt is true (a minor step's tile never is). The
// ends lie less than 2^30 tiles from the origin (the callers refuse any
// beyond the scene's MAX_TILE_COORD first), which keeps the error terms in
// range.
template <class Stops>
bool WalkLineClear(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const TileBox& box, Stops&& stops) {
  if (x0 == x1 || y0 == y1) {
    // A straight run: only its tiles within the box are asked.
    const bool vertical = x0 == x1;
    const int64_t fixed = vertical ? x0 : y0;
    if (fixed < (vertical ? box.x0 : box.y0) || fixed > (vertical ? box.x1 : box.y1)) return true;
    const int64_t lo = std::max<int64_t>(std::min(vertical ? y0 : x0, vertical ? y1 : x1), vertical ? box.y0 : box.x0);
    const int64_t hi = std::min<int64_t>(std::max(vertical ? y0 : x0, vertical ? y1 : x1), vertical ? box.y1 : box.x1);
    for (int64_t v = lo; v <= hi; ++v) {
      const int32_t at = static_cast<int32_t>(v);
      if (vertical ? stops(x0, at, true) : stops(at, y0, true)) return false;
    }
    return true;
  }
  const int64_t dx = std::llabs(int64_t(x1) - x0), dy = std::llabs(int64_t(y1) - y0);
  const bool majorY = dx < dy;
  // (a, b) = (major, minor) of the walking point.
  int64_t sa = majorY ? y0 : x0, sb = majorY ? x0 : y0;
  int64_t ea = majorY ? y1 : x1, eb = majorY ? x1 : y1;
  if (sa > ea) {
    std::swap(sa, ea);
    std::swap(sb, eb);
  }
  const int64_t D = ea - sa, d = std::llabs(eb - sb);
  const int64_t step = eb > sb ? 1 : -1;
  // Every tile a step asks lies at the step's major coordinate, so steps
  // outside the box's major range ask only tiles that read 0. The walk
  // starts one before that range (the minor tile of the step into it lies
  // in it) and ends at its last coordinate.
  const int64_t boxLo = majorY ? box.y0 : box.x0, boxHi = majorY ? box.y1 : box.x1;
  const int64_t first = std::max(sa, boxLo - 1), last = std::min(ea, boxHi);
  if (first > last) return true;
  // The state after k = first - sa steps: e stays in [-2D, 0), so the
  // minor steps taken are m = floor((2dk + D) / 2D).
  const int64_t k = first - sa;
  const int64_t m = (2 * d * k + D) / (2 * D);
  int64_t e = -D + 2 * d * k - 2 * D * m;
  // Both coordinates stay between the ends', so within the int range.
  int32_t a = static_cast<int32_t>(first), b = static_cast<int32_t>(sb + step * m);
  const int32_t end = static_cast<int32_t>(last), minorStep = static_cast<int32_t>(step);
  for (;;) {
    if (majorY ? stops(b, a, true) : stops(a, b, true)) return false;
    if (a == end) return true;
    ++a;
    e += 2 * d;
    if (e < 0) continue;
    if (majorY ? stops(b, a, false) : stops(a, b, false)) return false;
    e -= 2 * D;
    b += minorStep;
  }
}

}  // namespace tsl
