// Two-, three- and four-component float vectors and their free helpers.
// The world is Z-up: the default up vector is (0, 0, 1) and a heading of 0
// degrees points along +X, growing towards +Y.
#pragma once

#include "base/core/ev_assert.h"

struct EvMatrix3;
struct EvMatrix4;
struct EvMatrix43;
struct EvAngles;

struct EvVector2 {
  float x, y;

  EvVector2() {}
  EvVector2(float x_, float y_) : x(x_), y(y_) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  float* Ptr() { return &x; }
  const float* Ptr() const { return &x; }

  // atan2(y, x) in degrees in [0, 360); (0, 0) gives 0.
  float ToAngle() const;
  void Print() const;
};

struct EvVector3 {
  float x, y, z;

  // Left unset on purpose: arrays of vectors are built without initialising.
  EvVector3() {}
  constexpr EvVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  float& Element(int i) { return (&x)[i]; }
  float Element(int i) const { return (&x)[i]; }
  float* Ptr() { return &x; }
  const float* Ptr() const { return &x; }

  EvVector3& Set(float x_, float y_, float z_) {
    x = x_;
    y = y_;
    z = z_;
    return *this;
  }
  EvVector3& Copy(const EvVector3& src) {
    x = src.x;
    y = src.y;
    z = src.z;
    return *this;
  }

  void MulScalar(EvVector3& out, float s) const;
  EvVector3 ScaleBy(float s);
  // One reciprocal, three multiplies; s = 0 is not checked.
  void DivScalar(EvVector3& out, float s) const;
  // Divides in place; a divisor of 0 is an assertion, not an infinity.
  EvVector3& DivScalarChecked(float f) {
    EV_ASSERT(f!=0.0f);
    x /= f;
    y /= f;
    z /= f;
    return *this;
  }
  float Length() const;
  // Returns the length before normalising; a zero vector becomes (1, 0, 0).
  float Normalize();
  // dst = this x src; dst must be distinct from both operands.
  void Cross(EvVector3& dst, const EvVector3& src) const;
  EvVector3& SetCross(const EvVector3& a, const EvVector3& b);
  float Distance(const EvVector3& p) const;

  // Degrees in [0, 360); straight up is 90, straight down 270.
  float ToPitch() const;
  // (-pitch, yaw, 0).
  void ToAngles(EvAngles& out) const;
  // Row 0 is this vector, row 1 a horizontal perpendicular, row 2 their cross product.
  void ToMat3(EvMatrix3& out) const;

  void Lerp(const EvVector3& v1, const EvVector3& v2, float t);
  // Spherical blend of two unit vectors.
  void SLerp(const EvVector3& v1, const EvVector3& v2, float t);
  void ProjectOntoSphere(float r);
  // Snaps a nearly axis-aligned normal; true when anything changed.
  bool FixDegenerateNormal();

  void Print() const;
};

struct EvVector4 {
  float x, y, z, w;

  EvVector4() {}
  EvVector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  float* Ptr() { return &x; }
  const float* Ptr() const { return &x; }

  EvVector4& Set(float x_, float y_, float z_, float w_) {
    x = x_;
    y = y_;
    z = z_;
    w = w_;
    return *this;
  }

  // Divides x, y, z by their length; nothing happens for a squared length of
  // exactly 0 or 1.
  void NormalizeXYZ();
  void Print() const;
};

// ---- arithmetic (out first; out may alias an operand) ---------------------
EvVector3& EvVector3_Add(EvVector3& out, const EvVector3& a, const EvVector3& b);
EvVector3& EvVector3_Sub(EvVector3& out, const EvVector3& a, const EvVector3& b);
EvVector3 EvVector3_Scale(const EvVector3& v, float s);
float EvVector3_Length(const EvVector3& v);
// Asserts a non-zero length.
void EvVector3_NormalizeChecked(EvVector3& v);
// Scales v to unit length and answers true. A vector with no direction to
// take (not finite, or too short for its squared length to be a normal
// float, which leaves float arithmetic a length of 0) answers false and is
// left as it is. Far lengths are taken as they are.
bool EvVector3_TryNormalize(EvVector3& v);
// Scales (v, w) to unit length as a four-vector; asserts a non-zero sum.
void EvNormalize4(EvVector3& v, float& w);
void EvVector3_Cross(EvVector3& out, const EvVector3& a, const EvVector3& b);
EvVector3& EvVector3_CrossRet(EvVector3& out, const EvVector3& a, const EvVector3& b);
float EvVector3_Distance(const EvVector3& p, const EvVector3& q);
// (p1 - p0) x (p2 - p0) for the corners in the rows of tri; not normalised.
void EvVector3_TriangleNormal(EvVector3& out, const EvMatrix3& tri);
void EvVector3_Swap(EvVector3& a, EvVector3& b);
float EvMath_MinFloat(float a, float b);

// ---- movement helpers (a zero direction acts as +X) -----------------------
void GetLeftPoint(const EvVector3& p, const EvVector3& d, EvVector3& out, float s);
void GetRightPoint(const EvVector3& p, const EvVector3& d, EvVector3& out, float s);
void GetFrontPoint(const EvVector3& p, const EvVector3& d, EvVector3& out, float s);
void GetBackPoint(const EvVector3& p, const EvVector3& d, EvVector3& out, float s);

// ---- angles ---------------------------------------------------------------
// Radians in [0, pi]; asserts non-zero lengths.
float EvVector3_AngleBetween(const EvVector3& a, const EvVector3& b);
float EvVector3_SignedAngleBetween(const EvVector3& a, const EvVector3& b, const EvVector3& n);
// Degrees.
float EvVector2_AngleDifference(const EvVector2& a, const EvVector2& b);
float EvVector2_SignedAngleDifference(const EvVector2& a, const EvVector2& b);

// ---- constructions --------------------------------------------------------
// A unit vector perpendicular to (x, y, z).
void EvVector3_Perpendicular(EvVector3& out, float x, float y, float z);
// v rotated by a radians about a world axis, then normalised.
void EvVector3_RotateAboutX(EvVector3& out, const EvVector3& vect, float a);
void EvVector3_RotateAboutY(EvVector3& out, const EvVector3& vect, float a);
void EvVector3_RotateAboutZ(EvVector3& out, const EvVector3& vect, float a);
void EvVector3_RotateInFrame(EvVector3& out, const EvVector3& vect, const EvVector3& ref, float a);

// ---- transforms (row vectors) ---------------------------------------------
// x*row0 + y*row1 + z*row2 + row3 over the first three columns; no w divide.
void EvVector3_Transform(EvVector3& out, const EvVector3& p, const EvMatrix4& m);
// v * m over all four columns.
void EvVector4_Transform(EvVector4& out, const EvVector4& v, const EvMatrix4& m);
// v.x*row0 + v.y*row1 + v.z*row2.
void EvVector3_MulMatrix3(EvVector3& out, const EvVector3& v, const EvMatrix3& m);
// Point and direction through an affine 4x3 matrix; out may be in.
void EvVector3_MulMatrix43(EvVector3& out, const EvVector3& in, const EvMatrix43& m);
void EvVector3_MulMatrix33(EvVector3& out, const EvVector3& in, const EvMatrix43& m);
void EvVector4_MulMatrix43(EvVector4& out, const EvVector4& in, const EvMatrix43& m);

// ---- variable-size vector ---------------------------------------------------

constexpr int VECX_MAX_TEMP = 1024;

// A float vector sized at run time. Storage is owned heap memory, caller
// memory (SetData, 16-byte aligned, never freed here) or a block of the
// rotating temporary pool; it always holds the size rounded up to a multiple
// of 4 floats, the padding zeroed.
class EvVectorX {
 public:
  EvVectorX() : size(0), alloced(0), p(nullptr) {}
  explicit EvVectorX(int n) : size(0), alloced(0), p(nullptr) { SetSize(n); }
  // A vector in the temporary pool is shared; any other one is copied.
  EvVectorX(const EvVectorX& a);
  ~EvVectorX();

  EvVectorX& operator=(const EvVectorX& a);

  void SetSize(int n);
  void SetTempSize(int n);
  void SetData(int n, float* data);
  void Zero();
  void Zero(int n);
  void Random(int n, int seed, float lower, float upper);

  float operator[](int index) const {
    if (!(index >= 0 && index < size)) EvAssertFailed("index >= 0 && index < size", __FILE__, __LINE__);
    return p[index];
  }
  float& operator[](int index) {
    if (!(index >= 0 && index < size)) EvAssertFailed("index >= 0 && index < size", __FILE__, __LINE__);
    return p[index];
  }
  int GetSize() const { return size; }
  float* ToFloatPtr() { return p; }
  const float* ToFloatPtr() const { return p; }
  void SwapElements(int i, int j) {
    const float t = p[i];
    p[i] = p[j];
    p[j] = t;
  }

  EvVectorX& operator*=(float s);
  // Temporaries from the pool: valid until the pool wraps round over them.
  EvVectorX operator-() const;
  EvVectorX operator-(const EvVectorX& a) const;
  // Dot product, summed in float in index order.
  float operator*(const EvVectorX& a) const;

  static float* tempPtr;
  static int tempIndex;

 private:
  friend class EvMatrixX;
  bool InTempPool() const;
  void ZeroPadding();

  int size;
  int alloced;  // -1 for caller storage
  float* p;
};
