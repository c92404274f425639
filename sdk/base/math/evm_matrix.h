// Fixed-size float matrices: 2x2, 3x3, affine 4x3 and 4x4.
//
// Row vectors throughout: p' = x*row0 + y*row1 + z*row2 + row3, so A*B applies
// A first. Rotation builders take radians. "Local" rotations pre-multiply
// (M' = R*M), "world" rotations post-multiply (M' = M*R). Rx(a) has rows
// (1,0,0),(0,c,s),(0,-s,c); Ry(a) (c,0,-s),(0,1,0),(s,0,c); Rz(a) (c,s,0),(-s,c,0),(0,0,1).
#pragma once

#include <cstring>

#include "base/math/evm_vertex.h"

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
  // out = this * b as affine maps; out may be this or b.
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
inline void EvMatrix43_Multiply(EvMatrix43& out, const EvMatrix43& a, const EvMatrix43& b) {
  a.Multiply(out, b);
}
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
  // out = this * b; out may be this or b.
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
inline void EvMatrix4_Multiply(EvMatrix4& out, const EvMatrix4& a, const EvMatrix4& b) { a.Multiply(out, b); }
inline void EvMatrix4_MultiplyNoAlias(EvMatrix4& out, const EvMatrix4& a, const EvMatrix4& b) {
  a.Multiply(out, b);
}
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

// ---- variable-size matrix -----------------------------------------------------

constexpr int MATX_MAX_TEMP = 1024;

// A row-major float matrix sized at run time, with the same storage rules as
// EvVectorX. Factorisations work in place and report numeric failure by a
// false result; sums and factors inside them are formed in double precision.
class EvMatrixX {
 public:
  EvMatrixX() : numRows(0), numColumns(0), alloced(0), mat(nullptr) {}
  EvMatrixX(int rows, int columns) : numRows(0), numColumns(0), alloced(0), mat(nullptr) {
    SetSize(rows, columns);
  }
  // A matrix in the temporary pool is shared; any other one is copied.
  EvMatrixX(const EvMatrixX& a);
  ~EvMatrixX();

  // Sizes, copies and rewinds the matrix temporary pool.
  EvMatrixX& operator=(const EvMatrixX& a);

  // ---- storage and sizing ----
  void SetSize(int rows, int columns);
  void SetTempSize(int rows, int columns);
  void SetData(int rows, int columns, float* data);
  void ChangeSize(int rows, int columns, bool makeZero = false);
  void RemoveRow(int r);
  void RemoveColumn(int r);
  void RemoveRowColumn(int r);

  // ---- construction and access ----
  void Zero(int rows, int columns);
  void Identity();
  void Identity(int rows, int columns);
  void Diag(const EvVectorX& v);
  void Random(int rows, int columns, int seed, float lower, float upper);
  void SquareSubMatrix(const EvMatrixX& m, int size);

  float* operator[](int index) {
    if (!(( index >= 0 ) && ( index < numRows )))
      EvAssertFailed("( index >= 0 ) && ( index < numRows )", __FILE__, __LINE__);
    return mat + index * numColumns;
  }
  const float* operator[](int index) const {
    if (!(( index >= 0 ) && ( index < numRows )))
      EvAssertFailed("( index >= 0 ) && ( index < numRows )", __FILE__, __LINE__);
    return mat + index * numColumns;
  }
  int GetNumRows() const { return numRows; }
  int GetNumColumns() const { return numColumns; }
  bool IsSquare() const { return numRows == numColumns; }
  float* ToFloatPtr() { return mat; }
  const float* ToFloatPtr() const { return mat; }
  void SwapRows(int a, int b);
  void SwapColumns(int a, int b);
  void ClearUpperTriangle();
  void ClearLowerTriangle();

  // ---- arithmetic ----
  EvMatrixX Transpose() const;
  EvMatrixX operator*(const EvMatrixX& a) const;
  EvMatrixX& operator*=(const EvMatrixX& a);
  void Multiply(EvVectorX& dst, const EvVectorX& v) const;
  void TransposeMultiply(EvVectorX& dst, const EvVectorX& v) const;
  void Multiply(EvMatrixX& dst, const EvMatrixX& a) const;
  void TransposeMultiply(EvMatrixX& dst, const EvMatrixX& a) const;
  EvMatrixX& TransposeSelf();
  float Determinant() const;
  bool InverseSelf();
  bool InverseSelfGeneral();

  // ---- tests ----
  bool Compare(const EvMatrixX& a, float epsilon) const;
  bool IsIdentity(float epsilon) const;
  bool IsSymmetric(float epsilon) const;
  bool IsDiagonal(float epsilon) const;
  bool IsInvolution(float epsilon) const;
  bool IsInvolutionUnitColumns(float epsilon) const;
  bool IsPositiveDefinite(float epsilon) const;
  bool IsPositiveSemiDefinite(float epsilon) const;
  bool IsSymmetricPositiveDefinite(float epsilon) const;
  bool IsSymmetricPositiveSemiDefinite(float epsilon) const;
  bool IsPositiveDefiniteRecursive(float epsilon) const;

  // ---- eigenvector ordering ----
  void SortIncreasing(EvVectorX& values);
  void SortDecreasing(EvVectorX& values);

  // ---- triangular and Gauss-Jordan inverses, inverse updates ----
  bool LowerTriangularInverse();
  bool UpperTriangularInverse();
  bool Inverse_GaussJordan();
  bool Inverse_UpdateRankOne(const EvVectorX& v, const EvVectorX& w, float alpha);
  bool Inverse_UpdateRowColumn(const EvVectorX& v, const EvVectorX& w, int r);
  bool Inverse_UpdateIncrement(const EvVectorX& v, const EvVectorX& w);
  bool Inverse_UpdateDecrement(const EvVectorX& v, const EvVectorX& w, int r);

  // ---- direct updates of a plain matrix ----
  void UpdateRankOne(const EvVectorX& v, const EvVectorX& w, float alpha);
  void UpdateRankOneSymmetric(const EvVectorX& v, float alpha);
  void UpdateRowColumn(const EvVectorX& v, const EvVectorX& w, int r);
  void UpdateRowColumnSymmetric(const EvVectorX& v, int r);
  void UpdateIncrement(const EvVectorX& v, const EvVectorX& w);
  void UpdateIncrementSymmetric(const EvVectorX& v);

  // ---- LU (index: row permutation, or null for none) ----
  bool LU_Factor(int* index, float* det = nullptr);
  bool LU_UpdateRankOne(const EvVectorX& v, const EvVectorX& w, float alpha, int* index);
  bool LU_UpdateRowColumn(const EvVectorX& v, const EvVectorX& w, int r, int* index);
  bool LU_UpdateIncrement(const EvVectorX& v, const EvVectorX& w, int* index);
  bool LU_UpdateDecrement(const EvVectorX& v, const EvVectorX& w, const EvVectorX& u, int r,
                          int* index);
  void LU_Solve(EvVectorX& x, const EvVectorX& b, const int* index) const;
  void LU_Inverse(EvMatrixX& inv, const int* index) const;
  void LU_Unpack(EvMatrixX& L, EvMatrixX& U) const;
  void LU_Reconstruct(EvMatrixX& m, const int* index) const;

  // ---- QR: compact form with c and d, or explicit Q (this) and R ----
  bool QR_Factor(EvVectorX& c, EvVectorX& d);
  void QR_Solve(EvVectorX& x, const EvVectorX& b, const EvVectorX& c, const EvVectorX& d) const;
  void QR_Solve(EvVectorX& x, const EvVectorX& b, const EvMatrixX& R) const;
  void QR_Inverse(EvMatrixX& inv, const EvVectorX& c, const EvVectorX& d) const;
  void QR_Unpack(EvMatrixX& Q, EvMatrixX& R, const EvVectorX& c, const EvVectorX& d) const;
  void QR_Reconstruct(EvMatrixX& m, const EvVectorX& c, const EvVectorX& d) const;
  void QR_ApplyRotation(EvMatrixX& R, int i, float a, float b);
  bool QR_UpdateRankOne(EvMatrixX& R, const EvVectorX& v, const EvVectorX& w, float alpha);
  bool QR_UpdateRowColumn(EvMatrixX& R, const EvVectorX& v, const EvVectorX& w, int r);
  bool QR_UpdateIncrement(EvMatrixX& R, const EvVectorX& v, const EvVectorX& w);
  bool QR_UpdateDecrement(EvMatrixX& R, const EvVectorX& v, const EvVectorX& w, int r);

  // ---- singular value decomposition (this becomes U) ----
  bool SVD_Factor(EvVectorX& w, EvMatrixX& V);
  void SVD_Solve(EvVectorX& x, const EvVectorX& b, const EvVectorX& w, const EvMatrixX& V) const;
  void SVD_Inverse(EvMatrixX& inv, const EvVectorX& w, const EvMatrixX& V) const;
  void SVD_Reconstruct(EvMatrixX& m, const EvVectorX& w, const EvMatrixX& V) const;
  void SVD_Bidiagonalize(EvVectorX& w, EvVectorX& rv1, float& anorm);
  void SVD_Accumulate(EvVectorX& w, EvMatrixX& V, EvVectorX& rv1);

  // ---- Cholesky ----
  bool Cholesky_Factor();
  bool Cholesky_UpdateRankOne(const EvVectorX& v, float alpha, int offset);
  bool Cholesky_UpdateRowColumn(const EvVectorX& v, int r);
  bool Cholesky_UpdateIncrement(const EvVectorX& v);
  bool Cholesky_UpdateDecrement(const EvVectorX& v, int r);
  void Cholesky_Solve(EvVectorX& x, const EvVectorX& b) const;
  void Cholesky_Inverse(EvMatrixX& inv) const;
  void Cholesky_Reconstruct(EvMatrixX& m) const;

  // ---- LDLT and tri-diagonal systems ----
  bool LDLT_Factor();
  bool LDLT_UpdateRankOne(const EvVectorX& v, float alpha, int offset);
  bool LDLT_UpdateRowColumn(const EvVectorX& v, int r);
  bool LDLT_UpdateIncrement(const EvVectorX& v);
  bool LDLT_UpdateDecrement(const EvVectorX& v, int r);
  void LDLT_Solve(EvVectorX& x, const EvVectorX& b) const;
  void LDLT_Inverse(EvMatrixX& inv) const;
  void LDLT_Unpack(EvMatrixX& L, EvMatrixX& D) const;
  void LDLT_Reconstruct(EvMatrixX& m) const;
  void TriDiagonal_ClearOutside();
  bool TriDiagonal_Solve(EvVectorX& x, const EvVectorX& b) const;
  void TriDiagonal_Inverse(EvMatrixX& inv) const;

  // ---- eigen solvers (this becomes the eigenvector matrix) ----
  bool Eigen_SolveSymmetric(EvVectorX& eigenValues);
  bool Eigen_SolveSymmetricTriDiagonal(EvVectorX& eigenValues);
  void Eigen_ReduceToTriDiagonal(EvVectorX& d, EvVectorX& e);
  bool Eigen_TriDiagonalQL(EvVectorX& d, EvVectorX& e);
  bool Eigen_Solve(EvVectorX& realEigenValues, EvVectorX& imaginaryEigenValues);
  void Eigen_ReduceToHessenberg(EvMatrixX& H);
  bool Eigen_HessenbergToRealSchur(EvMatrixX& H, EvVectorX& d, EvVectorX& e);

  // Checks every inverse, factorisation, update and eigen solver against
  // reference results and logs a warning for each one that fails.
  static void SelfTest();

  static float* tempPtr;
  static int tempIndex;

 private:
  bool InTempPool() const;
  void CheckNotTemp() const;
  void ZeroPadding();
  float& E(int r, int c) { return mat[r * numColumns + c]; }
  float E(int r, int c) const { return mat[r * numColumns + c]; }

  int numRows;
  int numColumns;
  int alloced;  // -1 for caller storage
  float* mat;
};

float EvMath_Pythag(float a, float b);
void EvMath_ComplexDivide(float xr, float xi, float yr, float yi, float& re, float& im);
void EvMath_SwapFloat(float& a, float& b);
void EvMath_SwapInt(int& a, int& b);
float EvMath_Max(float a, float b);

// ---- the fixed-size products ------------------------------------------------
// Inline, since they sit in the inner loops of animation, skinning and
// culling: both operands are read whole into locals first (so the result may
// replace either), and every element sums its terms in the plain order.

inline EvMatrix3 EvMatrix3::operator*(const EvMatrix3& b) const {
  const EvVector3 b0 = b.row[0], b1 = b.row[1], b2 = b.row[2];
  const EvVector3 a0 = row[0], a1 = row[1], a2 = row[2];
  return EvMatrix3(a0.x * b0.x + a0.y * b1.x + a0.z * b2.x, a0.x * b0.y + a0.y * b1.y + a0.z * b2.y,
                   a0.x * b0.z + a0.y * b1.z + a0.z * b2.z, a1.x * b0.x + a1.y * b1.x + a1.z * b2.x,
                   a1.x * b0.y + a1.y * b1.y + a1.z * b2.y, a1.x * b0.z + a1.y * b1.z + a1.z * b2.z,
                   a2.x * b0.x + a2.y * b1.x + a2.z * b2.x, a2.x * b0.y + a2.y * b1.y + a2.z * b2.y,
                   a2.x * b0.z + a2.y * b1.z + a2.z * b2.z);
}

inline void EvMatrix43::Multiply(EvMatrix43& out, const EvMatrix43& b) const {
  const EvVector3 b0 = b.row[0], b1 = b.row[1], b2 = b.row[2], b3 = b.row[3];
  const EvVector3 a0 = row[0], a1 = row[1], a2 = row[2], a3 = row[3];
  out.row[0].Set(a0.x * b0.x + a0.y * b1.x + a0.z * b2.x, a0.x * b0.y + a0.y * b1.y + a0.z * b2.y,
                 a0.x * b0.z + a0.y * b1.z + a0.z * b2.z);
  out.row[1].Set(a1.x * b0.x + a1.y * b1.x + a1.z * b2.x, a1.x * b0.y + a1.y * b1.y + a1.z * b2.y,
                 a1.x * b0.z + a1.y * b1.z + a1.z * b2.z);
  out.row[2].Set(a2.x * b0.x + a2.y * b1.x + a2.z * b2.x, a2.x * b0.y + a2.y * b1.y + a2.z * b2.y,
                 a2.x * b0.z + a2.y * b1.z + a2.z * b2.z);
  out.row[3].Set(a3.x * b0.x + a3.y * b1.x + a3.z * b2.x + b3.x,
                 a3.x * b0.y + a3.y * b1.y + a3.z * b2.y + b3.y,
                 a3.x * b0.z + a3.y * b1.z + a3.z * b2.z + b3.z);
}

// Four float lanes: a row of a 4x4 matrix in one register.
typedef float EvMatrixLanes4 __attribute__((vector_size(16)));

// x*b0 + y*b1 + z*b2 + w*b3 for the four numbers (x, y, z, w) at a, each
// number loaded from memory straight into all four lanes: a shuffle of a
// loaded row needs a register copy first, which costs an ALU slot on
// processors that do not drop such copies.
inline EvMatrixLanes4 EvMatrix_CombineRows(const float* a, EvMatrixLanes4 b0, EvMatrixLanes4 b1, EvMatrixLanes4 b2,
                                           EvMatrixLanes4 b3) {
  const EvMatrixLanes4 x = {a[0], a[0], a[0], a[0]};
  const EvMatrixLanes4 y = {a[1], a[1], a[1], a[1]};
  const EvMatrixLanes4 z = {a[2], a[2], a[2], a[2]};
  const EvMatrixLanes4 w = {a[3], a[3], a[3], a[3]};
  return x * b0 + y * b1 + z * b2 + w * b3;
}

inline void EvMatrix4::Multiply(EvMatrix4& out, const EvMatrix4& b) const {
  // Each output row is x*row0 + y*row1 + z*row2 + w*row3 of b, formed four
  // lanes at a time. The whole product is formed before any of it is
  // stored, so out may be this matrix or b.
  EvMatrixLanes4 b0, b1, b2, b3;
  std::memcpy(&b0, b.m, 16);
  std::memcpy(&b1, b.m + 4, 16);
  std::memcpy(&b2, b.m + 8, 16);
  std::memcpy(&b3, b.m + 12, 16);
  const EvMatrixLanes4 o0 = EvMatrix_CombineRows(m, b0, b1, b2, b3);
  const EvMatrixLanes4 o1 = EvMatrix_CombineRows(m + 4, b0, b1, b2, b3);
  const EvMatrixLanes4 o2 = EvMatrix_CombineRows(m + 8, b0, b1, b2, b3);
  const EvMatrixLanes4 o3 = EvMatrix_CombineRows(m + 12, b0, b1, b2, b3);
  std::memcpy(out.m, &o0, 16);
  std::memcpy(out.m + 4, &o1, 16);
  std::memcpy(out.m + 8, &o2, 16);
  std::memcpy(out.m + 12, &o3, 16);
}
