// Test and benchmark access to the "gl" back end: its GL context, GL entry
// points and GL error state, so that a test can check that no GL error was
// left behind and a benchmark can issue the same work directly in GL. The
// calls do nothing (false, null or 0) for a device of another back end.
#pragma once

#include "evplat/d3d8/d3d8.h"

// Makes the device's GL context current on this thread.
bool EvD3D8GlMakeCurrent(IDirect3DDevice8* device);
// A GL entry point of the device's GL implementation, or null.
void* EvD3D8GlGetProcAddress(const char* name);
// Drains the GL error queue of the device's context: the first error, or 0.
unsigned EvD3D8GlTakeError(IDirect3DDevice8* device);
// Whether DXT textures go to GL as S3TC (else they are decompressed).
bool EvD3D8GlUsesS3tc(IDirect3DDevice8* device);
// Tests force the decompressing path on devices created afterwards.
void EvD3D8GlForceDxtDecompression(bool force);
// Number of generated shader programs the device has cached.
UINT EvD3D8GlProgramCount(IDirect3DDevice8* device);
// GL calls that changed GL state since the device was created; redundant
// Direct3D state changes must not add to it.
unsigned long long EvD3D8GlStateCallCount(IDirect3DDevice8* device);
// Tests have devices created afterwards draw every triangle, including those
// that cover no pixel centre (which are otherwise left out).
void EvD3D8GlDrawAllTriangles(bool all);
// Tests have devices created afterwards test triangles for a pixel centre
// four at a time (SSE2) even where the processor runs the eight-at-a-time
// (AVX) form, so that both are tested on one machine.
void EvD3D8GlCullWithSse2Only(bool only);
// Whether the device tests triangles eight at a time.
bool EvD3D8GlCullsWithAvx(IDirect3DDevice8* device);
// Triangles the device left out of its draws because they cover no pixel
// centre.
unsigned long long EvD3D8GlCulledTriangleCount(IDirect3DDevice8* device);
