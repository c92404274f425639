// Shared inside our D3DX8: the log line of a failure, and the picture a file
// decodes to before it becomes a texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evplat/d3dx8/d3dx8.h"

namespace evd3dx {

// One "d3d8" log line "<call>: <text>" at error level; returns `result`.
HRESULT Fail(HRESULT result, const char* call, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Largest side of a picture read from a file.
constexpr UINT kMaxSide = 8192;

// A decoded file. DXT pictures keep their blocks level by level; any other
// picture is one level of ARGB texels (0xAARRGGBB), top row first.
struct Picture {
  D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
  D3DFORMAT fileTexelFormat = D3DFMT_UNKNOWN;  // as the file stores it
  UINT width = 0;
  UINT height = 0;
  UINT fileLevels = 1;
  bool hasAlpha = false;
  D3DFORMAT dxt = D3DFMT_UNKNOWN;        // DXT1..DXT5, or UNKNOWN for texels
  std::vector<std::vector<uint8_t>> levels;  // DXT blocks, one entry per level
  std::vector<uint32_t> argb;            // width x height texels
};

// Decodes a file in memory by its content. False with the reason.
bool DecodePicture(const uint8_t* data, size_t size, Picture* out, std::string* why);

}  // namespace evd3dx
