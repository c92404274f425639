// Rotation forms other than matrices: quaternions, compressed quaternions,
// Euler angles (degrees) and the axis-angle rotation record, with their
// conversions and interpolation.
#pragma once

#include "base/core/ev_assert.h"
#include "base/math/evm_matrix.h"

struct EvQuaternion {
  // (x, y, z) is the vector part, w the scalar part.
  float x, y, z, w;

  EvQuaternion() {}
  EvQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  float& operator[](int index) {
    EV_ASSERT(( index >= 0 ) && ( index < 4 ));
    return (&x)[index];
  }
  float operator[](int index) const {
    EV_ASSERT(( index >= 0 ) && ( index < 4 ));
    return (&x)[index];
  }

  EvQuaternion& Set(float x_, float y_, float z_, float w_) {
    x = x_;
    y = y_;
    z = z_;
    w = w_;
    return *this;
  }
  void Negate(EvQuaternion& out) const;
  EvQuaternion& Assign(const EvQuaternion& q);
  EvQuaternion operator+(const EvQuaternion& q) const;
  EvQuaternion operator*(float s) const;
  bool Equals(const EvQuaternion& q) const;
  bool operator==(const EvQuaternion& q) const { return Equals(q); }

  void ToMatrix3(EvMatrix3& out) const;
  void ToMatrix4(EvMatrix4& out) const;
  void ToCompressed(struct EvCompressedQuaternion& out) const;
  void ToAngularVelocity(EvVector3& out) const;
  // Interpolation with the fast sine, arctangent and reciprocal square root.
  void Slerp(const EvQuaternion& from, const EvQuaternion& to, float t);
};

EvQuaternion operator*(float s, const EvQuaternion& q);

struct EvCompressedQuaternion {
  // A unit quaternion whose w = sqrt(|1 - x^2 - y^2 - z^2|) is implied.
  float x, y, z;

  EvCompressedQuaternion() {}
  EvCompressedQuaternion(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  int GetDimension() const { return 3; }

  void ToQuaternion(EvQuaternion& out) const;
  void ToMatrix3(EvMatrix3& out) const;
  void ToMatrix4(EvMatrix4& out) const;
};

struct EvAngles {
  float pitch, yaw, roll;  // degrees

  EvAngles() {}
  EvAngles(float p, float y, float r) : pitch(p), yaw(y), roll(r) {}
  int GetDimension() const { return 3; }

  float& operator[](int index) {
    EV_ASSERT(( index >= 0 ) && ( index < 3 ));
    return (&pitch)[index];
  }
  float operator[](int index) const {
    EV_ASSERT(( index >= 0 ) && ( index < 3 ));
    return (&pitch)[index];
  }

  EvAngles& Set(float p, float y, float r) {
    pitch = p;
    yaw = y;
    roll = r;
    return *this;
  }
  EvAngles& WrapTo360();
  EvAngles& WrapTo180();
  void ToForward(EvVector3& out) const;
  void ToMatrix3(EvMatrix3& out) const;
  void ToMatrix4(EvMatrix4& out) const;
  // Any out may be null.
  void ToVectors(EvVector3* forward, EvVector3* right, EvVector3* up) const;
  void ToQuaternion(EvQuaternion& out) const;
  void ToRotation(EvRotation& out) const;
  void ToAngularVelocity(EvVector3& out) const;
  const char* ToString(int precision) const;
};

struct EvRotation {
  EvVector3 origin;
  EvVector3 vec;    // unit axis
  float angle;      // degrees
  EvMatrix3 axis;   // cached rotation matrix
  bool axisValid;

  EvRotation() {}
  EvRotation(const EvVector3& origin_, const EvVector3& vec_, float angle_)
      : origin(origin_), vec(vec_), angle(angle_), axisValid(false) {}

  float GetAngle() const { return angle; }
  void ToQuaternion(EvQuaternion& out) const;
  const EvMatrix3& ToMatrix3();
  void ToMatrix4(EvMatrix4& out);
  void ToAngles(EvAngles& out);
  void ToAngularVelocity(EvVector3& out) const;
  EvRotation& WrapTo180();
  EvRotation& WrapTo360();
  // (p - origin) * axis + origin.
  EvVector3 RotatePoint(const EvVector3& p);
};

EvVector3 operator*(const EvVector3& p, EvRotation& r);

// Axis-angle vectors hold (axis x, y, z, angle in radians).
void EvQuaternion_FromAxisAngle(const EvVector4& in, EvQuaternion& out);
void EvQuaternion_ToAxisAngle(const EvQuaternion& q, EvVector4& out);
// Library sine and arc cosine; not renormalised.
void EvQuaternion_Slerp(EvQuaternion& out, const EvQuaternion& from, const EvQuaternion& to,
                        float t);
// The rotation matrix of a unit quaternion: the transpose of EvQuaternion::ToMatrix3.
void EvQuaternion_ToMatrix3(EvMatrix3& out, const EvVector3& v, float w);
// The angle in [0, 2*pi) with sine s and cosine c.
float EvMath_AngleFromSinCos(float s, float c);
