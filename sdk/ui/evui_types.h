// Plain values the whole UI passes around: the integer rectangle with
// inclusive right and bottom edges (empty while right < left or
// bottom < top), the screen point and the world vector. No operation here
// normalises a rectangle: an intersection that leaves nothing stays empty.
// Coordinates, sizes and distances stop at the ends of the int range instead
// of wrapping (a layout may place a widget there, and what is moved or
// measured from there must not come out on the far side).
#pragma once

#include <cstdint>

namespace ui {

// The value, or the end of the int range it lies past.
inline int32_t UiSaturate(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}
inline int32_t UiAdd(int32_t a, int64_t b) { return UiSaturate(a + b); }
inline int32_t UiSub(int32_t a, int64_t b) { return UiSaturate(a - b); }
// The same for two ints: one add and a rarely taken branch, as a list moves
// every shown cell on each scroll.
inline int32_t UiAdd(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_expect(__builtin_add_overflow(a, b, &r), 0)) return b > 0 ? INT32_MAX : INT32_MIN;
  return r;
}
inline int32_t UiSub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_expect(__builtin_sub_overflow(a, b, &r), 0)) return b < 0 ? INT32_MAX : INT32_MIN;
  return r;
}

struct SUiPoint {
  int32_t x;
  int32_t y;

  SUiPoint() : x(0), y(0) {}
  SUiPoint(int32_t px, int32_t py) : x(px), y(py) {}
  SUiPoint operator+(const SUiPoint& o) const { return SUiPoint(UiAdd(x, o.x), UiAdd(y, o.y)); }
  SUiPoint& operator+=(const SUiPoint& o) {
    x = UiAdd(x, o.x);
    y = UiAdd(y, o.y);
    return *this;
  }
  bool operator==(const SUiPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const SUiPoint& o) const { return !(*this == o); }
};

// Calls step with distances that fit the int range until (dx, dy) is gone:
// one call for any distance between two points on screen, up to three from
// one end of the range to the other.
template <class Step>
void UiOffsetInSteps(int64_t dx, int64_t dy, Step&& step) {
  do {
    const SUiPoint d(UiSaturate(dx), UiSaturate(dy));
    step(d);
    dx -= d.x;
    dy -= d.y;
  } while (dx != 0 || dy != 0);
}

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

  int32_t Width() const { return UiSaturate(int64_t(right) - left + 1); }
  int32_t Height() const { return UiSaturate(int64_t(bottom) - top + 1); }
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
    left = UiSub(left, a);
    top = UiSub(top, b);
    right = UiAdd(right, c);
    bottom = UiAdd(bottom, d);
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
    left = UiAdd(left, dx);
    right = UiAdd(right, dx);
    top = UiAdd(top, dy);
    bottom = UiAdd(bottom, dy);
  }

  bool operator==(const SUiRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const SUiRect& o) const { return !(*this == o); }
};

}  // namespace ui
