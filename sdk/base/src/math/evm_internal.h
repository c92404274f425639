// Small value helpers shared by the maths sources; not part of the public headers.
#pragma once

#include "base/math/evm_vertex.h"

namespace evm {

inline EvVector3 Add(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline EvVector3 Sub(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline EvVector3 Mul(const EvVector3& a, float s) { return EvVector3(a.x * s, a.y * s, a.z * s); }
inline EvVector3 Neg(const EvVector3& a) { return EvVector3(-a.x, -a.y, -a.z); }
inline float Dot(const EvVector3& a, const EvVector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline EvVector3 Cross(const EvVector3& a, const EvVector3& b) {
  return EvVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float LengthSq(const EvVector3& a) { return Dot(a, a); }

}  // namespace evm

#include <cstdint>
#include <memory>

#include "base/math/evm_matrix.h"

namespace evm {

inline int Round4(int n) { return (n + 3) & ~3; }

// Working floats, 16-byte aligned: on the stack when small, else from the
// heap, so that large matrices cannot run the stack out.
class Scratch {
 public:
  explicit Scratch(int n) {
    const int k = Round4(n < 1 ? 1 : n);
    if (k <= kLocal) {
      p_ = local_;
    } else {
      heap_.reset(new float[k + 4]);
      p_ = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(heap_.get()) + 15) & ~uintptr_t(15));
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  float* Get() { return p_; }

 private:
  static constexpr int kLocal = 256;
  alignas(16) float local_[kLocal];
  std::unique_ptr<float[]> heap_;
  float* p_;
};

// A vector over scratch storage (it never frees it).
class ScratchVector {
 public:
  explicit ScratchVector(int n) : s_(n) { v.SetData(n, s_.Get()); }
  EvVectorX v;

 private:
  Scratch s_;
};

// Fills inv (already n x n) a column at a time: column i is what solve gives
// for the i-th unit vector. The factorisations build their inverses this way.
template <class Solve>
void InverseByColumns(EvMatrixX& inv, int n, Solve solve) {
  float* out = inv.ToFloatPtr();
  ScratchVector x(n), e(n);
  e.v.Zero();
  float* unit = e.v.ToFloatPtr();
  const float* column = x.v.ToFloatPtr();
  for (int i = 0; i < n; ++i) {
    unit[i] = 1.0f;
    solve(x.v, e.v);
    for (int j = 0; j < n; ++j) out[j * n + i] = column[j];
    unit[i] = 0.0f;
  }
}

// A matrix over scratch storage.
class ScratchMatrix {
 public:
  ScratchMatrix(int rows, int columns) : s_(rows * columns) { m.SetData(rows, columns, s_.Get()); }
  EvMatrixX m;

 private:
  Scratch s_;
};

// Integers on the stack when few, else on the heap.
class ScratchInts {
 public:
  explicit ScratchInts(int n) {
    if (n <= 64) {
      p_ = local_;
    } else {
      heap_.reset(new int[n]);
      p_ = heap_.get();
    }
  }
  int* Get() { return p_; }
  int& operator[](int i) { return p_[i]; }

 private:
  int local_[64];
  std::unique_ptr<int[]> heap_;
  int* p_;
};

}  // namespace evm
