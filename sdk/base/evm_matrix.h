// Fixed-size float matrices: 2x2, 3x3, affine 4x3 and 4x4.
//
// Row vectors throughout: p' = x*row0 + y*row1 + z*row2 + row3, so A*B applies
// A first. Rotation builders take radians. "Local" rotations pre-multiply
// (M' = R*M), "world" rotations post-multiply (M' = M*R). Rx(a) has rows
// (1,0,0),(0,c,s),(0,-s,c); Ry(a) (c,0,-s),(0,1,0),(s,0,c); Rz(a) (c,s,0),(-s,c,0),(0,0,1).
#pragma once

#include "base/evm_vertex.h"

struct EvQuaternion;
struct EvAngles;
struct EvRotation;

struct EvMatrix2 {
  float m00, m01, m10, m11;

  EvMatrix2() {}
  EvMatrix2(float a, float b, float c, float d) : m00(a), m01(b), m10(c), m11(d) {}
  // False and unchanged when |det| < 1e-14.
  bool InverseSelf();
};

struct EvMatrix3 {
  EvVector3 row[3];

  EvMatrix3() {}
  constexpr EvMatrix3(float a00, float a01, float a02, float a10, float a11, float a12, float a20,
                      float a21, float a22)
      : row{EvVector3(a00, a01, a02), EvVector3(a10, a11, a12), EvVector3(a20, a21, a22)} {}
  EvMatrix3(const EvVector3& r0, const EvVector3& r1, const EvVector3& r2) : row{r0, r1, r2} {}

  EvVector3& operator[](int r) { return row[r]; }
  const EvVector3& operator[](int r) const { return row[r]; }
  float* Ptr() { return &row[0].x; }
  const float* Ptr() const { return &row[0].x; }
  EvVector3& Row1() { return row[1]; }
  EvVector3& Row2() { return row[2]; }

  EvMatrix3& Set(const EvVector3& r0, const EvVector3& r1, const EvVector3& r2);
  EvMatrix3& Set(float a00, float a01, float a02, float a10, float a11, float a12, float a20,
                 float a21, float a22);
  EvMatrix3& Copy(const EvMatrix3& src);

  EvMatrix3 operator*(const EvMatrix3& b) const;
  EvMatrix3 operator+(const EvMatrix3& b) const;
  EvMatrix3& operator+=(const EvMatrix3& b);
  EvMatrix3 Transpose() const;
  void TransposeSelf();
  int GetDimension() const { return 9; }
  float Determinant() const;
  // False and unchanged when |det| < 1e-14.
  bool InverseSelf();
  // Rows 0-2 of out are the columns of this; column 3 zero, row 3 (0, 0, 0, 1).
  void ToMat4(EvMatrix4& out) const;
  bool Equals(const EvMatrix3& other) const;
  bool IsIdentity() const;

  EvMatrix3 InertiaTranslate(float mass, const EvVector3& centreOfMass,
                             const EvVector3& translation) const;
  EvMatrix3& InertiaTranslateSelf(float mass, const EvVector3& centreOfMass,
                                  const EvVector3& translation);
  // R^T * this * R.
  EvMatrix3 InertiaRotate(const EvMatrix3& rotation) const;
  EvMatrix3& InertiaRotateSelf(const EvMatrix3& rotation);

  const char* ToString(int precision) const;

  // Conversions to other rotation forms (angles out in degrees).
  void ToAngles(EvAngles& out) const;
  void ToQuaternion(EvQuaternion& out) const;
  void ToCQuat(EvVector3& out) const;
  void ToRotation(EvRotation& out) const;
  void ToAngularVelocity(EvVector3& out) const;
};

// The same in-place inverse on a bare array of nine floats.
bool EvMatrix3_InverseSelf(float* m9);

extern const EvMatrix3 EV_MAT3_ZERO;
extern const EvMatrix3 EV_MAT3_IDENTITY;

struct EvMatrix43 {
  // Rows 0-2 are the x, y and z axes, row 3 the translation.
  EvVector3 row[4];

  EvMatrix43() {}

  EvVector3& operator[](int r) { return row[r]; }
  const EvVector3& operator[](int r) const { return row[r]; }
  float* Ptr() { return &row[0].x; }
  const float* Ptr() const { return &row[0].x; }

  EvMatrix43& SetIdentity();
  EvMatrix43& Zero();
  EvMatrix43& Copy(const EvMatrix43& src);
  EvMatrix43& FromMatrix4(const EvMatrix4& m);

  EvMatrix43 operator+(const EvMatrix43& b) const;
  EvMatrix43 operator-(const EvMatrix43& b) const;
  EvMatrix43& operator+=(const EvMatrix43& b);
  EvMatrix43& operator-=(const EvMatrix43& b);
  void MulScalar(EvMatrix43& out, float s) const;
  void DivScalar(EvMatrix43& out, float f) const;
  void ScaleBy(EvMatrix43& out, float s);
  void DivideBy(EvMatrix43& out, float f);
  // out = this * b as affine maps; out must not be this or b.
  void Multiply(EvMatrix43& out, const EvMatrix43& b) const;

  void TranslateLocal(int k, float d);
  void TranslateLocal(float a, float b, float c);
  void RotateX(float a);
  void RotateY(float a);
  void RotateZ(float a);
  void RotateWorldX(float a);
  void RotateWorldY(float a);
  void RotateWorldZ(float a);
  void SetRotationX(float a);
  void SetRotationY(float a);
  void SetRotationZ(float a);
  // Divides each axis row by its length (a zero row is not guarded against).
  void NormalizeAxes();
  // Each axis row through EvVector3::Normalize.
  void NormalizeAxesSafe();
  // row0 null: row1 x row2; translation null: 0. Then NormalizeAxes.
  void SetFromAxes(const EvVector3& row1, const EvVector3& row2, const EvVector3* row0 = nullptr,
                   const EvVector3* translation = nullptr);
  void Inverse(EvMatrix43& out) const;
  void Print() const;
};

void EvMatrix43_Copy(EvMatrix43& dst, const EvMatrix43& src);
void EvMatrix43_FromMatrix4(EvMatrix43& out, const EvMatrix4& m);
void EvMatrix43_ToMatrix4(EvMatrix4& out, const EvMatrix43& m);
void EvMatrix43_Multiply(EvMatrix43& out, const EvMatrix43& a, const EvMatrix43& b);
void EvMatrix43_RotateWorldX(EvMatrix43& m, float a);
void EvMatrix43_RotateWorldY(EvMatrix43& m, float a);
void EvMatrix43_RotateWorldZ(EvMatrix43& m, float a);
void EvMatrix43_RotationX(EvMatrix43& m, float a);
void EvMatrix43_RotationY(EvMatrix43& m, float a);
void EvMatrix43_RotationZ(EvMatrix43& m, float a);
void EvMatrix43_Inverse(EvMatrix43& out, const EvMatrix43& m);
void EvMatrix43_InverseToMatrix4(EvMatrix4& out, const EvMatrix43& m);
void EvMatrix43_RotationAboutLine(EvMatrix43& out, const EvVector3& point, const EvVector3& axis,
                                  float degrees);
void EvMatrix43_ViewFromDirection(EvMatrix43& out, const EvVector3& position, const EvVector3& dir,
                                  const EvVector3& up);
// dir null: (0, 0, -1); up null: no roll correction.
void EvMatrix43_Orient(EvMatrix43& out, const EvVector3& position, const EvVector3* dir,
                       const EvVector3* up, const EvVector3& scale);

struct EvMatrix4 {
  // Element (r, c) at index 4r + c: the device's matrix layout.
  float m[16];

  EvMatrix4() {}

  float* Ptr() { return m; }
  const float* Ptr() const { return m; }
  float* Row(int k) { return m + 4 * k; }
  const float* Row(int k) const { return m + 4 * k; }
  float* Row1() { return m + 4; }
  float* Row2() { return m + 8; }
  float* Row3() { return m + 12; }

  EvMatrix4& Set(float a00, float a01, float a02, float a03, float a10, float a11, float a12,
                 float a13, float a20, float a21, float a22, float a23, float a30, float a31,
                 float a32, float a33);
  EvMatrix4& SetIdentity();
  EvMatrix4& Zero();
  EvMatrix4& Copy(const EvMatrix4& src);
  EvMatrix4& Assign(const EvMatrix4& src);
  float Get(int r, int c) const { return m[4 * r + c]; }
  void SetElement(int r, int c, float v) { m[4 * r + c] = v; }
  // First three elements of row k (0-3); any other k does nothing.
  void SetRow(int k, const EvVector3& v);
  void GetRow(int k, EvVector3& out) const;
  // Elements (0, k), (1, k), (2, k) for k 0-2.
  void SetColumn(int k, const EvVector3& v);
  void GetAxisColumn(int k, EvVector3& out) const;
  EvMatrix4& FromMatrix43(const EvMatrix43& src);
  void ToMatrix43(EvMatrix43& out) const;

  EvMatrix4 operator+(const EvMatrix4& b) const;
  EvMatrix4 operator-(const EvMatrix4& b) const;
  EvMatrix4& operator+=(const EvMatrix4& b);
  EvMatrix4& operator-=(const EvMatrix4& b);
  void MulScalar(EvMatrix4& out, float s) const;
  void DivScalar(EvMatrix4& out, float f) const;
  void ScaleBy(EvMatrix4& out, float s);
  void DivideBy(EvMatrix4& out, float f);
  // out = this * b; out must not be this or b.
  void Multiply(EvMatrix4& out, const EvMatrix4& b) const;
  void Transpose();
  float Determinant() const;
  void Adjugate(EvMatrix4& out) const;
  // Adjugate / determinant; a singular matrix is the caller's error.
  void Inverse(EvMatrix4& out) const;
  bool Invert();
  // 2x2 block inverse; false and unchanged when a pivot block is singular.
  bool InvertFast();
  void InverseFast(EvMatrix4& out) const;
  void SnapToZero();

  // x*row0 + y*row1 + z*row2 over the first three columns.
  void TransformVector(EvVector3& out, float x, float y, float z) const;
  void TranslateLocal(int k, float d);
  void TranslateLocal(float a, float b, float c);
  void RotateX(float a);
  void RotateY(float a);
  void RotateZ(float a);
  void RotateWorldX(float a);
  void RotateWorldY(float a);
  void RotateWorldZ(float a);
  // this = R(axis, a) * this; false for a zero axis.
  bool RotateAxis(float a, float x, float y, float z);
  void SetRotationX(float a);
  void SetRotationY(float a);
  void SetRotationZ(float a);
  void Scale(float sx, float sy, float sz);
  void GetScale(float& sx, float& sy, float& sz) const;
  void NormalizeAxes();
  void SetAxes(const EvVector3& dir, const EvVector3& up);
  void LookAt(const EvVector3& target, const EvVector3& up);
  void LookAtZUp(const EvVector3& target);
  void SetAxesFromDirection(const EvVector3& dir);
  void Perspective(float fovY, float aspect, float zNear, float zFar);
  void Orthographic(float left, float right, float top, float bottom, float zNear, float zFar,
                    bool rightHanded);
  void LookAtView(const EvVector3& eye, const EvVector3& target, const EvVector3& up);
  void LookAtView(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy,
                  float uz);
  // Reflection about the plane (a, b, c, d) held in x, y, z, w.
  void Reflect(const EvVector4& plane);
  void Print() const;

  void ToQuaternion(EvQuaternion& out) const;
  bool ToAxisAngle(float& angle, float& x, float& y, float& z) const;
  bool ToAxisAngle(EvVector4& out) const;
  void RotateByQuaternion(float x, float y, float z, float w);
};

void EvMatrix4_Identity(EvMatrix4& m);
void EvMatrix4_Copy(EvMatrix4& dst, const EvMatrix4& src);
void EvMatrix4_ToDoubles(const EvMatrix4& m, double* out16);
void EvMatrix4_Scale(EvMatrix4& out, float s, const EvMatrix4& m);
// out may alias a or b.
void EvMatrix4_Multiply(EvMatrix4& out, const EvMatrix4& a, const EvMatrix4& b);
void EvMatrix4_MultiplyNoAlias(EvMatrix4& out, const EvMatrix4& a, const EvMatrix4& b);
void EvMatrix4_InverseLU(EvMatrix4& out, const EvMatrix4& m);
void EvMatrix4_RotationX(EvMatrix4& m, float a);
void EvMatrix4_RotationY(EvMatrix4& m, float a);
void EvMatrix4_RotationZ(EvMatrix4& m, float a);
// Rotation by degrees about the line through point along axis.
void EvMatrix4_RotationAboutLine(EvMatrix4& out, const EvVector3& point, const EvVector3& axis,
                                 float degrees);

// Crout LU with implicit row scaling on a row-major n x n float array.
void EvMath_LUDecompose(float* m, int* index, float& sign, int n);
void EvMath_LUBackSubstitute(const float* m, const int* index, float* b, int dim);
