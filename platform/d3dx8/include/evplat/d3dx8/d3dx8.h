// Our D3DX8: the two utilities the engine's Direct3D 8 device takes from the
// SDK's utility library, written on our Direct3D 8 layer.
//  - D3DXAssembleShader: ps.1.0 to ps.1.3 assembly text to the token stream
//    that IDirect3DDevice8::CreatePixelShader takes. The subset is what the
//    engine's shaders are written in: def, tex, mov, add, mul and dp3 on the
//    registers r0-r1, v0-v1, t0-t3 and c0-c7, with the write masks .rgba,
//    .rgb and .a (or .xyzw, .xyz, .w); "//" and ";" start comments.
//  - D3DXCreateTextureFromFileInMemoryEx: a texture from a DDS (DXT1 to DXT5,
//    with its mip chain; 32- and 24-bit RGB), BMP (8, 24 and 32 bits,
//    bottom-up or top-down), TGA (24 and 32 bits, plain or run-length, either
//    vertical origin) or JPEG file held in memory.
//
// Failure rule: bad arguments give D3DERR_INVALIDCALL, a file or text that
// cannot be read gives D3DXERR_INVALIDDATA, a device call's failure is passed
// on; each failure writes one line on the "d3d8" log (EvD3D8LogLine) and
// leaves every out pointer null. Nothing is read outside the caller's bytes.
#pragma once

#include "evplat/d3d8/d3d8.h"

#define D3DX_DEFAULT ((UINT)-1)

#define D3DX_FILTER_NONE (1u << 0)
#define D3DX_FILTER_POINT (2u << 0)
#define D3DX_FILTER_LINEAR (3u << 0)
#define D3DX_FILTER_TRIANGLE (4u << 0)
#define D3DX_FILTER_BOX (5u << 0)
#define D3DX_FILTER_DITHER 0x00080000u

#define MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u | (DWORD)(code)))
#define D3DXERR_INVALIDDATA MAKE_DDHRESULT(2905)

typedef enum _D3DXIMAGE_FILEFORMAT {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
  D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5,
  D3DXIFF_DIB = 6,
  D3DXIFF_FORCE_DWORD = 0x7fffffff
} D3DXIMAGE_FILEFORMAT;

typedef struct _D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
} D3DXIMAGE_INFO;

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY;

// A block of bytes with a reference count: assembled code or error text.
class ID3DXBuffer : public IEvD3DUnknown {
 public:
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A buffer of `size` zero bytes, or null for a size above 64 MB.
HRESULT D3DXCreateBuffer(DWORD size, LPD3DXBUFFER* ppBuffer);

// Assembles `length` bytes of text. On success *ppCompiledShader holds the
// tokens (ending in D3DPS_END); on failure *ppCompilationErrors, when asked
// for, holds lines "(<line>): error: <reason>". No constants table is made:
// *ppConstants is set to null. Flags are taken and not used.
HRESULT D3DXAssembleShader(const void* pSrcData, UINT SrcDataLen, DWORD Flags, LPD3DXBUFFER* ppConstants,
                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors);

// Width and Height 0 or D3DX_DEFAULT take the file's, rounded up to powers of
// two when the device asks for them (D3DPTEXTURECAPS_POW2) and halved until
// within its maximum; DXT data is never resized. MipLevels 0 or D3DX_DEFAULT
// make a full chain (the file's own levels for DXT data). Format
// D3DFMT_UNKNOWN takes the file's (DXTn, A8R8G8B8 for pictures with alpha,
// X8R8G8B8 otherwise); A8R8G8B8 and X8R8G8B8 may be asked for any picture
// that is not DXT. Filters: D3DX_FILTER_NONE or POINT sample the nearest
// texel, anything else averages. A non-zero ColorKey (ARGB) makes the texels
// of that colour transparent black. pSrcInfo, when given, describes the file;
// pPalette is not used.
HRESULT D3DXCreateTextureFromFileInMemoryEx(LPDIRECT3DDEVICE8 pDevice, const void* pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            LPDIRECT3DTEXTURE8* ppTexture);
