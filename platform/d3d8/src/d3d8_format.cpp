#include <cstring>

#include "d3d8_internal.h"

namespace evd3d {

const char* FormatName(D3DFORMAT f) {
  switch (f) {
#define EVD3D_NAME(x) \
  case D3DFMT_##x:    \
    return "D3DFMT_" #x;
    EVD3D_NAME(UNKNOWN)
    EVD3D_NAME(R8G8B8)
    EVD3D_NAME(A8R8G8B8)
    EVD3D_NAME(X8R8G8B8)
    EVD3D_NAME(R5G6B5)
    EVD3D_NAME(X1R5G5B5)
    EVD3D_NAME(A1R5G5B5)
    EVD3D_NAME(A4R4G4B4)
    EVD3D_NAME(R3G3B2)
    EVD3D_NAME(A8)
    EVD3D_NAME(A8R3G3B2)
    EVD3D_NAME(X4R4G4B4)
    EVD3D_NAME(A2B10G10R10)
    EVD3D_NAME(G16R16)
    EVD3D_NAME(A8P8)
    EVD3D_NAME(P8)
    EVD3D_NAME(L8)
    EVD3D_NAME(A8L8)
    EVD3D_NAME(A4L4)
    EVD3D_NAME(V8U8)
    EVD3D_NAME(L6V5U5)
    EVD3D_NAME(X8L8V8U8)
    EVD3D_NAME(Q8W8V8U8)
    EVD3D_NAME(V16U16)
    EVD3D_NAME(W11V11U10)
    EVD3D_NAME(A2W10V10U10)
    EVD3D_NAME(UYVY)
    EVD3D_NAME(YUY2)
    EVD3D_NAME(DXT1)
    EVD3D_NAME(DXT2)
    EVD3D_NAME(DXT3)
    EVD3D_NAME(DXT4)
    EVD3D_NAME(DXT5)
    EVD3D_NAME(D16_LOCKABLE)
    EVD3D_NAME(D32)
    EVD3D_NAME(D15S1)
    EVD3D_NAME(D24S8)
    EVD3D_NAME(D16)
    EVD3D_NAME(D24X8)
    EVD3D_NAME(D24X4S4)
    EVD3D_NAME(VERTEXDATA)
    EVD3D_NAME(INDEX16)
    EVD3D_NAME(INDEX32)
#undef EVD3D_NAME
    default:
      return "Unknown format";
  }
}

// The colour formats a surface or texture may have here.
bool IsKnownColorFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return true;
    default:
      return false;
  }
}

bool IsDepthFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D32:
    case D3DFMT_D15S1:
    case D3DFMT_D24S8:
    case D3DFMT_D16:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
      return true;
    default:
      return false;
  }
}

bool IsCompressedFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

UINT BytesPerPixel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
      return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    default:
      return 0;
  }
}

UINT BlockBytes(D3DFORMAT f) { return f == D3DFMT_DXT1 ? 8 : 16; }

UINT SurfacePitch(D3DFORMAT f, UINT w) {
  if (IsCompressedFormat(f)) return ((w + 3) / 4) * BlockBytes(f);
  return w * BytesPerPixel(f);
}

UINT SurfaceRows(D3DFORMAT f, UINT h) { return IsCompressedFormat(f) ? (h + 3) / 4 : h; }

static uint32_t Expand(uint32_t v, int bits) {
  // Replicates the top bits so that full scale maps to 255.
  if (bits == 0) return 0;
  uint32_t x = v << (8 - bits);
  return x | (x >> bits);
}

uint32_t ReadPixelArgb(D3DFORMAT f, const uint8_t* p) {
  uint32_t v = 0;
  switch (f) {
    case D3DFMT_A8R8G8B8:
      std::memcpy(&v, p, 4);
      return v;
    case D3DFMT_X8R8G8B8:
      std::memcpy(&v, p, 4);
      return v | 0xFF000000u;
    case D3DFMT_R8G8B8:
      return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    case D3DFMT_R5G6B5: {
      uint16_t s;
      std::memcpy(&s, p, 2);
      return 0xFF000000u | (Expand((s >> 11) & 31, 5) << 16) | (Expand((s >> 5) & 63, 6) << 8) | Expand(s & 31, 5);
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      uint16_t s;
      std::memcpy(&s, p, 2);
      uint32_t a = (f == D3DFMT_X1R5G5B5 || (s & 0x8000)) ? 0xFF : 0;
      return (a << 24) | (Expand((s >> 10) & 31, 5) << 16) | (Expand((s >> 5) & 31, 5) << 8) | Expand(s & 31, 5);
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
      uint16_t s;
      std::memcpy(&s, p, 2);
      uint32_t a = f == D3DFMT_X4R4G4B4 ? 0xFF : Expand((s >> 12) & 15, 4);
      return (a << 24) | (Expand((s >> 8) & 15, 4) << 16) | (Expand((s >> 4) & 15, 4) << 8) | Expand(s & 15, 4);
    }
    case D3DFMT_A8:
      return uint32_t(p[0]) << 24;
    case D3DFMT_L8:
      return 0xFF000000u | p[0] * 0x010101u;
    case D3DFMT_A8L8:
      return (uint32_t(p[1]) << 24) | p[0] * 0x010101u;
    default:
      return 0;
  }
}

static uint32_t Squeeze(uint32_t c8, int bits) { return c8 >> (8 - bits); }

void WritePixelArgb(D3DFORMAT f, uint8_t* p, uint32_t argb) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  uint16_t s = 0;
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      std::memcpy(p, &argb, 4);
      return;
    case D3DFMT_R8G8B8:
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      return;
    case D3DFMT_R5G6B5:
      s = uint16_t((Squeeze(r, 5) << 11) | (Squeeze(g, 6) << 5) | Squeeze(b, 5));
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      s = uint16_t(((a >= 128 ? 1u : 0u) << 15) | (Squeeze(r, 5) << 10) | (Squeeze(g, 5) << 5) | Squeeze(b, 5));
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      s = uint16_t((Squeeze(a, 4) << 12) | (Squeeze(r, 4) << 8) | (Squeeze(g, 4) << 4) | Squeeze(b, 4));
      break;
    case D3DFMT_A8:
      p[0] = uint8_t(a);
      return;
    case D3DFMT_L8:
      p[0] = uint8_t(r);
      return;
    case D3DFMT_A8L8:
      p[0] = uint8_t(r);
      p[1] = uint8_t(a);
      return;
    default:
      return;
  }
  std::memcpy(p, &s, 2);
}

bool IsSupportedFvf(DWORD fvf) {
  DWORD pos = fvf & D3DFVF_POSITION_MASK;
  if (pos != D3DFVF_XYZ && pos != D3DFVF_XYZRHW) return false;
  if (fvf & (D3DFVF_RESERVED0 | D3DFVF_PSIZE | D3DFVF_LASTBETA_UBYTE4)) return false;
  if (((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) > 8) return false;
  if (pos == D3DFVF_XYZRHW && (fvf & D3DFVF_NORMAL)) return false;
  // Bits above the texture-coordinate sizes mean nothing here.
  return (fvf & 0x0000E000u) == 0;
}

UINT FvfTexCount(DWORD fvf) { return (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT; }

UINT FvfTexCoordSize(DWORD fvf, UINT set) {
  switch ((fvf >> (set * 2 + 16)) & 3) {
    case D3DFVF_TEXTUREFORMAT1:
      return 1;
    case D3DFVF_TEXTUREFORMAT3:
      return 3;
    case D3DFVF_TEXTUREFORMAT4:
      return 4;
    default:
      return 2;
  }
}

UINT FvfSize(DWORD fvf) {
  UINT size = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW ? 16 : 12;
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  for (UINT i = 0; i < FvfTexCount(fvf); ++i) size += 4 * FvfTexCoordSize(fvf, i);
  return size;
}

UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT n) {
  switch (type) {
    case D3DPT_POINTLIST:
      return n;
    case D3DPT_LINELIST:
      return n * 2;
    case D3DPT_LINESTRIP:
      return n + 1;
    case D3DPT_TRIANGLELIST:
      return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return n + 2;
    default:
      return 0;
  }
}

}  // namespace evd3d
