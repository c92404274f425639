// Internal helpers of the Direct3D 8 layer: the "d3d8" log, format facts and
// the vertex-format arithmetic shared by the front end and the back ends.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "evplat/d3d8/d3d8.h"

namespace evd3d {

void Log(EvD3D8LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A failed call: one "d3d8" error line naming the method and the reason; gives hr.
HRESULT Fail(HRESULT hr, const char* method, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// "D3DFMT_A8R8G8B8", ... or "Unknown format".
const char* FormatName(D3DFORMAT format);
bool IsKnownColorFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool IsCompressedFormat(D3DFORMAT format);
// Bytes per pixel of an uncompressed format; 0 for unknown or compressed.
UINT BytesPerPixel(D3DFORMAT format);
// Bytes of one 4x4 block of a DXT format (8 or 16).
UINT BlockBytes(D3DFORMAT format);
// Row pitch and size in bytes of a w x h surface of the format.
UINT SurfacePitch(D3DFORMAT format, UINT w);
UINT SurfaceRows(D3DFORMAT format, UINT h);
// Packed ARGB of one pixel in the format (alpha 255 where the format has none).
uint32_t ReadPixelArgb(D3DFORMAT format, const uint8_t* p);
void WritePixelArgb(D3DFORMAT format, uint8_t* p, uint32_t argb);

// Flexible vertex formats.
bool IsSupportedFvf(DWORD fvf);
UINT FvfSize(DWORD fvf);
UINT FvfTexCount(DWORD fvf);
UINT FvfTexCoordSize(DWORD fvf, UINT set);  // 1..4 floats
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT primitives);  // 0 for an unknown type

}  // namespace evd3d
