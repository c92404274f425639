// For the picture tests of a drawn scene: a look-at camera worked out again
// in doubles, so that a test knows where a world point must land on the
// picture without asking the engine.
#pragma once

#include <cmath>

namespace scenetest {

struct Vec {
  double x, y, z;
};
inline Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec Unit(Vec a) {
  const double l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

struct ScreenPoint {
  double x, y;
};

// Where p lands on a width x height picture seen from `eye` looking at
// `target` with z up and a vertical field of `fov` radians; a right-handed
// view (the camera looks down its -z), y growing downwards.
inline ScreenPoint ProjectLookAt(Vec p, Vec eye, Vec target, double fov, int width, int height) {
  const Vec back = Unit(Sub(eye, target));
  const Vec right = Unit(Cross({0, 0, 1}, back));
  const Vec up = Cross(back, right);
  const Vec d = Sub(p, eye);
  const double depth = -Dot(d, back);
  const double t = std::tan(fov * 0.5);
  const double sx = Dot(d, right) / depth / (t * width / height), sy = Dot(d, up) / depth / t;
  return {(sx + 1) * 0.5 * width, (1 - sy) * 0.5 * height};
}

}  // namespace scenetest
