// Stateless intersection tests on points, segments, rays, triangles, boxes
// and spheres, a few 2-D tests on the ground plane (x, y) and three affine
// vector transforms (declared in evm_vertex.h). Results are 1 (hit) or 0 (miss).
#pragma once

#include "base/math/evm_frustum.h"
#include "base/math/evm_vertex.h"

// ---- points and boxes -----------------------------------------------------
// min <= p < max on every axis.
int EvCollision_PointInBox(const EvVector3& p, const EvVector3& min, const EvVector3& max);
// min <= p <= max on every axis.
int EvCollision_PointInBoxClosed(const EvBox& box, const EvVector3& p);
int EvCollision_PointInCentredBox(const EvVector3& half, const EvVector3& centre,
                                  const EvVector3& p);
int EvCollision_BoxInBox(const EvBox& a, const EvBox& b);
// Strict: boxes that touch do not overlap.
int EvCollision_CentredBoxesOverlap(const EvVector3& halfA, const EvVector3& centreA,
                                    const EvVector3& halfB, const EvVector3& centreB);
// The radius is passed already squared.
int EvCollision_BoxSphere(const EvBox& box, const EvVector3& centre, float radiusSq);
int EvCollision_CentredBoxSphere(const EvVector3& boxCentre, const EvVector3& half,
                                 const EvVector3& centre, float radiusSq);
int EvCollision_PointNearLine(const EvVector3& a, const EvVector3& b, const EvVector3& c,
                              float r);

// ---- segments against boxes -----------------------------------------------
// t (may be null) is the segment parameter of the hit: 0 when p0 is inside,
// untouched when only p1 is, else that of the first face hit.
int EvCollision_SegmentBox(const EvVector3& p0, const EvVector3& p1, const EvVector3& min,
                           const EvVector3& max, float* t);
int EvCollision_SegmentBoxFaces(const EvVector3& p0, const EvVector3& p1, const EvVector3& min,
                                const EvVector3& max, float* t);
// The face is a box whose extent on the named axis is zero.
int EvCollision_SegmentFaceX(const EvVector3& a, const EvVector3& b, const EvBox& face);
int EvCollision_SegmentFaceY(const EvVector3& a, const EvVector3& b, const EvBox& face);
int EvCollision_SegmentFaceZ(const EvVector3& a, const EvVector3& b, const EvBox& face);
int EvCollision_SegmentBoxSurface(const EvBox& box, const EvVector3& a, const EvVector3& b);
int EvCollision_SegmentBoxSurface(const EvVector3& a, const EvVector3& b, const EvBox& box);
int EvCollision_SegmentBoxSurfaceCorners(const EvVector3& a, const EvVector3& b,
                                         const EvVector3& min, const EvVector3& max);
int EvCollision_SegmentCentredBoxSurface(const EvVector3& centre, const EvVector3& half,
                                         const EvVector3& a, const EvVector3& b);
int EvCollision_ClipSegmentBox(const EvVector3& a, const EvVector3& b, const EvVector3& min,
                               const EvVector3& max, EvVector3& outA, EvVector3& outB);

// ---- triangles --------------------------------------------------------------
// Front faces only (the side n = (B - A) x (C - A) points to); t may be
// negative for a triangle behind the origin.
int EvCollision_RayTriangle(const EvVector3& origin, const EvVector3& direction,
                            const EvVector3& a, const EvVector3& b, const EvVector3& c,
                            float* t);
int EvCollision_SegmentTriangle(const EvVector3& p0, const EvVector3& p1, const EvVector3& a,
                                const EvVector3& b, const EvVector3& c);
int EvCollision_BoxTriangle(const EvBox& box, const EvVector3& a, const EvVector3& b,
                            const EvVector3& c);
int EvCollision_CentredBoxTriangle(const EvVector3& centre, const EvVector3& half,
                                   const EvVector3& a, const EvVector3& b, const EvVector3& c);
int EvCollision_TriangleTriangle(const EvVector3& a, const EvVector3& b, const EvVector3& c,
                                 const EvVector3& d, const EvVector3& e, const EvVector3& f);

// ---- oriented boxes and planes ----------------------------------------------
// Axes are the rows of the matrices.
int EvCollision_OrientedBoxes(const EvVector3& halfA, const EvVector3& centreA,
                              const EvMatrix3& axesA, const EvVector3& halfB,
                              const EvVector3& centreB, const EvMatrix3& axesB);
int EvCollision_OrientedBoxesFromTransforms(const EvVector3& halfA, const EvMatrix4& transformA,
                                            const EvVector3& halfB, const EvMatrix4& transformB);
// 1 with the common point; 0 when the planes share no single point.
int EvCollision_ThreePlanes(const EvPlane* p0, const EvPlane* p1, const EvPlane* p2,
                            EvVector3* pIntersection);

// ---- 2-D tests on (x, y) ----------------------------------------------------
int EvCollision_PointInRect2D(const EvVector2& p, const EvVector2& min, const EvVector2& max);
// Sign of (c.y - a.y)(b.x - a.x) - (b.y - a.y)(c.x - a.x): 1, -1 or 0.
int EvCollision_Orient2D(const EvVector2& a, const EvVector2& b, const EvVector2& c);
int EvCollision_SegmentsCross2D(const EvVector2& p, const EvVector2& q, const EvVector2& r,
                                const EvVector2& s);
int EvCollision_SegmentRect2D(const EvVector2& a, const EvVector2& b, const EvVector2& min,
                              const EvVector2& max);
int EvCollision_ClipSegmentRect2D(const EvVector2& a, const EvVector2& b, const EvVector2& min,
                                  const EvVector2& max, EvVector2& outA, EvVector2& outB);
float EvCollision_PointLineDistance2D(const EvVector2& p, const EvVector2& q,
                                      const EvVector2& point, bool lineOnly);
// Lines are (a, b, c) with a*x + b*y + c = 0; 0 when they share no single point.
int EvCollision_TwoLines2D(const float* p0, const float* p1, EvVector2* pIntersection);

// A placeholder with no callers: it reports through the assertion facility.
int EvCollision_NotImplemented();
