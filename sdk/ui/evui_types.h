// Plain values the whole UI passes around: the integer rectangle with
// inclusive right and bottom edges (empty while right < left or
// bottom < top), the screen point and the world vector. No operation here
// normalises a rectangle: an intersection that leaves nothing stays empty.
#pragma once

#include <cstdint>

namespace ui {

struct SUiPoint {
  int32_t x;
  int32_t y;

  SUiPoint() : x(0), y(0) {}
  SUiPoint(int32_t px, int32_t py) : x(px), y(py) {}
  SUiPoint operator+(const SUiPoint& o) const { return SUiPoint(x + o.x, y + o.y); }
  SUiPoint& operator+=(const SUiPoint& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  bool operator==(const SUiPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const SUiPoint& o) const { return !(*this == o); }
};

struct SUiVector {
  float x;
  float y;
  float z;
};

struct SUiRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;

  // The empty default (0, 0, -1, -1).
  SUiRect() : left(0), top(0), right(-1), bottom(-1) {}
  SUiRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top + 1; }
  bool IsEmpty() const { return right < left || bottom < top; }
  bool PtInRect(int32_t x, int32_t y) const { return left <= x && x <= right && top <= y && y <= bottom; }
  bool PtInRect(const SUiPoint& p) const { return PtInRect(p.x, p.y); }

  void Intersect(const SUiRect& o) {
    if (o.left > left) left = o.left;
    if (o.top > top) top = o.top;
    if (o.right < right) right = o.right;
    if (o.bottom < bottom) bottom = o.bottom;
  }
  void Inflate(int32_t a, int32_t b, int32_t c, int32_t d) {
    left -= a;
    top -= b;
    right += c;
    bottom += d;
  }
  void Inflate(int32_t n) { Inflate(n, n, n, n); }
  // The two-amount form: dx on both sides, dy above and below.
  void Inflate(int32_t dx, int32_t dy) { Inflate(dx, dy, dx, dy); }
  // Further operations and the text forms are in evui_value.h.
  bool Intersects(const SUiRect& o) const;
  void Union(const SUiRect& o);
  void SetSize(int32_t width, int32_t height);
  // Moves the rectangle inside o, keeping its size: h 0 left, 1 centre,
  // 2 right; v 0 top, 1 centre, 2 bottom; other values leave that axis.
  void AlignIn(const SUiRect& o, int h, int v);
  void Offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }

  bool operator==(const SUiRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const SUiRect& o) const { return !(*this == o); }
};

}  // namespace ui
