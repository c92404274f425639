// The engine's in-memory picture: 32-bit RGBA pixels (bytes red, green, blue,
// alpha, rows without padding, row 0 on top once decoded) or the compressed
// DXT blocks of a DDS file kept raw, with size, format, a colour key and the
// type of the file it came from. Images load from DDS, BMP, TGA and JPEG files
// or streams (evg_image_codec.h), save as BMP or JPEG, flip, resize their
// canvas, resample, fit the device's texture limits, convert to the device's
// texel formats and become GDI bitmaps.
//
// Failure rule: every operation that can fail returns false (or null) and
// writes one line on the "Graph" log; an image that fails to load keeps
// loaded 0 and holds no pixels from the attempt. Operations that need RGBA
// pixels do nothing on raw DXT data. The settings below are process-wide and
// belong to the main thread.
#pragma once

#include <cstdint>

#include "evplat/win32/gdi.h"

namespace ev_base {
class EvArchive;
}

// Largest side an image may have: width x height x 4 then stays within
// 256 MB, so no size computation can wrap and no header can ask for more.
constexpr int32_t kEvImageMaxSide = 8192;

// Pixel formats of EvImage::m_nFormat.
enum EvImageFormat : int32_t {
  EVIMAGE_RGBA = 0,
  EVIMAGE_RGB = 1,
  EVIMAGE_DXT1 = 2,
  EVIMAGE_DXT2 = 3,
  EVIMAGE_DXT3 = 4,
  EVIMAGE_DXT4 = 5,
  EVIMAGE_DXT5 = 6,
  EVIMAGE_OTHER_COMPRESSED = 7,
};

// File types of EvImage::m_nFileType.
enum EvImageFileType : int32_t {
  EVIMAGE_FILE_NONE = 0,
  EVIMAGE_FILE_DDS = 1,
  EVIMAGE_FILE_BMP = 2,
  EVIMAGE_FILE_TGA = 3,
  EVIMAGE_FILE_JPG = 4,
};

class EvImage {
 public:
  EvImage();
  ~EvImage();
  EvImage(const EvImage&) = delete;
  EvImage& operator=(const EvImage&) = delete;

  void FreePixels();
  // An empty RGBA image of that size (every pixel 0); the caller frees any
  // pixels it held before. False for a size outside 1..kEvImageMaxSide or
  // when the block cannot be had.
  bool Create(int32_t width, int32_t height, bool hasAlpha);
  uint8_t* GetPixels() const { return m_pPixels; }

  // Swaps row i with row height - 1 - i; nothing on raw data, nor when the
  // image is neither loaded nor forced.
  void FlipVertical(bool force);
  void SetColorKey(bool on, int32_t red, int32_t green, int32_t blue);
  // The key becomes the first pixel of the last row.
  void ColorKeyFromCorner();
  int GetMipLevelCount() const;
  // The old pixels stay in the top-left corner of a canvas of the new size.
  void ResizeCanvas(int32_t width, int32_t height);
  // Cosine-weighted resampling to the new size.
  void Resample(int32_t width, int32_t height);
  // Powers of two within the device's limits (EvImage_SetDeviceLimits).
  void FitToDevice();
  // A 24-bit bitmap compatible with the context; image row 0 becomes the
  // bottom row of the bitmap. Null when the image has no RGBA pixels or GDI
  // refuses.
  HBITMAP CreateBitmap(HDC dc) const;

  // 1 DDS, 2 BMP, 3 TGA, 4 JPG by the name's extension; anything else is 2.
  static int32_t GetFileType(const char* name);
  bool LoadFromStream(const char* name, ev_base::EvArchive* stream);
  bool LoadFromFile(const char* path);
  bool LoadBmpFromMemory(const void* bytes, int32_t count);
  bool SaveBmp(const char* path) const;
  bool SaveBmp(ev_base::EvArchive* stream) const;
  bool SaveJpg(const char* path) const;
  bool SaveJpg(ev_base::EvArchive* stream) const;
  // TGA is never written: false (the path form still creates the file).
  bool SaveTga(const char* path) const;
  bool SaveTga(ev_base::EvArchive* stream) const;

  int32_t m_nWidth;
  int32_t m_nHeight;
  // Bytes held: width x height x 4 for RGBA, the compressed size for raw DXT.
  int32_t m_nSize;
  int32_t m_nFormat;
  uint16_t m_nMipCount;
  uint8_t m_bHasAlpha;
  uint8_t m_bRaw;
  uint8_t* m_pPixels;
  uint8_t m_bLoaded;
  uint8_t m_bColorKey;
  int32_t m_nColorKey[3];
  int32_t m_nFileType;
};

// ---- process-wide settings ---------------------------------------------------
// JPEG quality of the writer, 80 at start.
void EvImage_SetJpegQuality(int quality);
int EvImage_GetJpegQuality();
// Keep DDS blocks compressed (raw) instead of decoding them; 0 at start, the
// device sets it when the hardware takes DXT5 textures.
extern int EvImageCodec_KeepCompressed;
// The device's texture limits for FitToDevice: 512 x 512, not square-only at
// start.
void EvImage_SetDeviceLimits(int32_t maxWidth, int32_t maxHeight, bool squareOnly);
void EvImage_GetDeviceLimits(int32_t* maxWidth, int32_t* maxHeight, bool* squareOnly);

// The engine base calls the start-up hook in its start-up (it has nothing to
// do) and the shut-down hook, which frees the scratch row of FlipVertical.
void ImageLibraryStartup();
void ImageLibraryShutdown();
// Bytes the scratch row holds now (0 once freed).
int32_t EvImage_ScratchRowBytes();

// ---- free functions ----------------------------------------------------------
// True when the bytes are a plain 24-bit BMP of exactly `count` bytes (pixel
// data at 54, information header of 40, 1 plane, no compression); its width
// and height are written out then. The file form reads the whole file first.
bool EvImage_ProbeBmp(const void* bytes, int32_t count, int32_t* width, int32_t* height);
bool EvImage_ProbeBmp(const char* path, int32_t* width, int32_t* height);

// Mode 0 nearest, any other mode cosine-weighted. False when a block is null
// or a size is not positive.
bool EvImageResample(const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* target,
                     int32_t targetWidth, int32_t targetHeight, int mode);

bool EvImage_IsPowerOfTwo(uint32_t value);
// The highest set bit, at most 2^28; 0 for 0.
uint32_t EvImage_FloorPowerOfTwo(uint32_t value);

// Texel converters from RGBA rows, one per device texel format: columns x rows
// pixels; after each row the target advances by its pitch and the source by
// its pitch. 16-bit texels are stored little-endian.
typedef void (*EvImage_ConvertPixels)(int32_t columns, int32_t rows, void* target, int32_t targetPitch,
                                      const void* source, int32_t sourcePitch);
void EvImage_ConvertA8R8G8B8(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                             int32_t sourcePitch);
void EvImage_ConvertX8R8G8B8(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                             int32_t sourcePitch);
void EvImage_ConvertR8G8B8(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                           int32_t sourcePitch);
void EvImage_ConvertA4R4G4B4(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                             int32_t sourcePitch);
void EvImage_ConvertA8R3G3B2(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                             int32_t sourcePitch);
void EvImage_ConvertA1R5G5B5(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                             int32_t sourcePitch);
void EvImage_ConvertR5G6B5(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                           int32_t sourcePitch);
void EvImage_ConvertX1R5G5B5(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                             int32_t sourcePitch);
void EvImage_ConvertX4R4G4B4(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                             int32_t sourcePitch);
void EvImage_ConvertV8U8(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                         int32_t sourcePitch);
void EvImage_ConvertL6V5U5(int32_t columns, int32_t rows, void* target, int32_t targetPitch, const void* source,
                           int32_t sourcePitch);
