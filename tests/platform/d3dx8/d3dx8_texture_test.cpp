// Textures from image files in memory, on the record back end: each file kind
// becomes the format, size and levels worked out here from the file, with the
// texels or blocks it holds; files that lie or are cut short are refused.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstring>
#include <string>
#include <vector>

#include "evplat/d3dx8/d3dx8.h"
#include "platform/d3d8/d3d8_test_util.h"

using namespace d3d8test;

namespace {

typedef std::vector<uint8_t> Bytes;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A DXT DDS of the given levels, each level's blocks filled with one byte.
Bytes Dds(const char* fourcc, uint32_t w, uint32_t h, uint32_t levels, bool withMipCount = true) {
  Bytes b = {'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000 | (withMipCount ? 0x20000 : 0));
  Put32(b, h);
  Put32(b, w);
  const uint32_t blockBytes = std::strcmp(fourcc, "DXT1") == 0 ? 8 : 16;
  Put32(b, ((w + 3) / 4) * ((h + 3) / 4) * blockBytes);
  Put32(b, 0);
  Put32(b, levels);
  while (b.size() < 76) b.push_back(0);
  Put32(b, 32);
  Put32(b, 0x4);
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(fourcc[i]));
  while (b.size() < 108) b.push_back(0);
  Put32(b, 0x1000 | 0x400008);
  while (b.size() < 128) b.push_back(0);
  uint32_t lw = w, lh = h;
  for (uint32_t i = 0; i < levels; ++i) {
    b.insert(b.end(), ((lw + 3) / 4) * ((lh + 3) / 4) * blockBytes, uint8_t(0x10 + i));
    lw = lw > 1 ? lw / 2 : 1;
    lh = lh > 1 ? lh / 2 : 1;
  }
  return b;
}

// A 24-bit BMP; `argb` top row first, written bottom-up (or top-down).
Bytes Bmp24(int w, int h, const std::vector<uint32_t>& argb, bool topDown = false) {
  const int pitch = (w * 3 + 3) & ~3;
  Bytes b = {'B', 'M'};
  Put32(b, uint32_t(54 + pitch * h));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, uint32_t(w));
  Put32(b, uint32_t(topDown ? -h : h));
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int r = 0; r < h; ++r) {
    int y = topDown ? r : h - 1 - r;
    for (int x = 0; x < w; ++x) {
      uint32_t c = argb[size_t(y * w + x)];
      b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
    b.insert(b.end(), size_t(pitch - w * 3), 0);
  }
  return b;
}

// A JPEG of one solid colour, made by libjpeg itself.
Bytes SolidJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t bl) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[size_t(3 * x)] = r;
    row[size_t(3 * x + 1)] = g;
    row[size_t(3 * x + 2)] = bl;
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes b(out, out + size);
  std::free(out);
  return b;
}

// Every channel within `tolerance` steps.
bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > tolerance) return false;
  return true;
}

class D3DXTextureTest : public DeviceTest {
 protected:
  D3DXTextureTest() : DeviceTest("record") {}

  HRESULT Create(const Bytes& file, IDirect3DTexture8** tex, D3DXIMAGE_INFO* info = nullptr,
                 UINT mips = D3DX_DEFAULT, D3DFORMAT fmt = D3DFMT_UNKNOWN, D3DCOLOR key = 0, UINT w = D3DX_DEFAULT,
                 UINT h = D3DX_DEFAULT) {
    return D3DXCreateTextureFromFileInMemoryEx(m_dev, file.data(), UINT(file.size()), w, h, mips, 0, fmt,
                                               D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, key, info, nullptr, tex);
  }

  // Level `level` as rows of `rowBytes`, `rows` of them.
  Bytes Level(IDirect3DTexture8* tex, UINT level, UINT rowBytes, UINT rows) {
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    Bytes out;
    for (UINT y = 0; y < rows; ++y) {
      const uint8_t* p = static_cast<const uint8_t*>(lr.pBits) + size_t(y) * UINT(lr.Pitch);
      out.insert(out.end(), p, p + rowBytes);
    }
    tex->UnlockRect(level);
    return out;
  }

  std::vector<uint32_t> Texels(IDirect3DTexture8* tex, UINT level) {
    D3DSURFACE_DESC d{};
    EXPECT_EQ(tex->GetLevelDesc(level, &d), D3D_OK);
    Bytes b = Level(tex, level, d.Width * 4, d.Height);
    std::vector<uint32_t> t(b.size() / 4);
    std::memcpy(t.data(), b.data(), b.size());
    return t;
  }
};

TEST_F(D3DXTextureTest, ADxtDdsKeepsItsBlocksAndItsOwnMipChain) {
  struct Case {
    const char* fourcc;
    D3DFORMAT format;
    UINT blockBytes;
  } cases[] = {{"DXT1", D3DFMT_DXT1, 8}, {"DXT3", D3DFMT_DXT3, 16}, {"DXT5", D3DFMT_DXT5, 16}};
  for (const Case& c : cases) {
    IDirect3DTexture8* tex = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Create(Dds(c.fourcc, 8, 4, 3), &tex, &info), D3D_OK) << c.fourcc;
    EXPECT_EQ(info.Width, 8u);
    EXPECT_EQ(info.Height, 4u);
    EXPECT_EQ(info.MipLevels, 3u);
    EXPECT_EQ(info.Format, c.format);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(tex->GetLevelCount(), 3u);
    D3DSURFACE_DESC d{};
    ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Format, c.format);
    // 8 x 4 is two blocks, 4 x 2 and 2 x 1 one block each; level i holds bytes 0x10 + i.
    EXPECT_EQ(Level(tex, 0, 2 * c.blockBytes, 1), Bytes(2 * c.blockBytes, 0x10)) << c.fourcc;
    EXPECT_EQ(Level(tex, 1, c.blockBytes, 1), Bytes(c.blockBytes, 0x11)) << c.fourcc;
    EXPECT_EQ(Level(tex, 2, c.blockBytes, 1), Bytes(c.blockBytes, 0x12)) << c.fourcc;
    EXPECT_EQ(tex->Release(), 0u);
  }
  // A DDS without a mip count has one level; asking for one level of three gives one.
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(Create(Dds("DXT1", 4, 4, 1, false), &tex), D3D_OK);
  EXPECT_EQ(tex->GetLevelCount(), 1u);
  tex->Release();
  ASSERT_EQ(Create(Dds("DXT1", 8, 8, 3), &tex, nullptr, 1), D3D_OK);
  EXPECT_EQ(tex->GetLevelCount(), 1u);
  tex->Release();
}

TEST_F(D3DXTextureTest, ABmpBecomesAnOpaqueTextureWithABoxFilteredMipChain) {
  // 2 x 2: red, green / blue, white, top row first.
  const std::vector<uint32_t> px = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (bool topDown : {false, true}) {
    IDirect3DTexture8* tex = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Create(Bmp24(2, 2, px, topDown), &tex, &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    D3DSURFACE_DESC d{};
    ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
    ASSERT_EQ(tex->GetLevelCount(), 2u);
    EXPECT_EQ(Texels(tex, 0), px) << (topDown ? "top-down" : "bottom-up");
    // Level 1: each channel the rounded mean of the four texels: red (255+0+0+255)/4 -> 128,
    // green (0+255+0+255)/4 -> 128, blue (0+0+255+255)/4 -> 128.
    EXPECT_EQ(Texels(tex, 1), std::vector<uint32_t>{0xFF808080u});
    tex->Release();
  }
}

TEST_F(D3DXTextureTest, ATgaWithAlphaBecomesAnA8R8G8B8Texture) {
  // 32 bits, run-length, 3 x 1 top-down: a run of 2 (b, g, r, a) = (1, 2, 3, 4), one literal.
  Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 32, 0x28, 0x81, 1, 2, 3, 4, 0x00, 9, 8, 7, 6};
  IDirect3DTexture8* tex = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(Create(tga, &tex, &info, 1), D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(Texels(tex, 0), (std::vector<uint32_t>{0x04030201u, 0x04030201u, 0x06070809u}));
  tex->Release();
}

TEST_F(D3DXTextureTest, AJpegBecomesAnOpaqueTextureOfItsColour) {
  IDirect3DTexture8* tex = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(Create(SolidJpeg(8, 8, 200, 100, 50), &tex, &info, 1), D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
  EXPECT_EQ(info.Width, 8u);
  for (uint32_t t : Texels(tex, 0)) EXPECT_TRUE(Near(t, 0xFFC86432u, 3)) << std::hex << t;
  tex->Release();
}

TEST_F(D3DXTextureTest, AColourKeyMakesItsTexelsTransparentBlack) {
  const std::vector<uint32_t> px = {0xFF0000FF, 0xFF123456};
  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(Create(Bmp24(2, 1, px), &tex, nullptr, 1, D3DFMT_UNKNOWN, 0xFF0000FF), D3D_OK);
  D3DSURFACE_DESC d{};
  ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
  EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(Texels(tex, 0), (std::vector<uint32_t>{0x00000000u, 0xFF123456u}));
  tex->Release();
}

TEST_F(D3DXTextureTest, TheDeviceCapsDecideTheSize) {
  D3DCAPS8 caps{};
  EvD3D8RecordGetCaps(D3DDEVTYPE_HAL, &caps);
  caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
  caps.MaxTextureWidth = 4;
  EvD3D8RecordSetCaps(D3DDEVTYPE_HAL, &caps);
  // The device reads its caps when made: make another one.
  IDirect3DDevice8* dev = nullptr;
  D3DPRESENT_PARAMETERS pp = Windowed(64, 48);
  ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                &dev),
            D3D_OK);
  std::vector<uint32_t> px(3 * 5, 0xFF204060u);
  Bytes bmp = Bmp24(3, 5, px);
  IDirect3DTexture8* tex = nullptr;
  // 3 x 5 rounds up to 4 x 8.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, bmp.data(), UINT(bmp.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_POINT, D3DX_DEFAULT, 0,
                                                nullptr, nullptr, &tex),
            D3D_OK);
  D3DSURFACE_DESC d{};
  ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
  EXPECT_EQ(d.Width, 4u);
  EXPECT_EQ(d.Height, 8u);
  tex->Release();
  // 9 x 4 rounds up to 16 and is halved to the maximum of 4.
  px.assign(9 * 4, 0xFF204060u);
  bmp = Bmp24(9, 4, px);
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(dev, bmp.data(), UINT(bmp.size()), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                &tex),
            D3D_OK);
  ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
  EXPECT_EQ(d.Width, 4u);
  EXPECT_EQ(d.Height, 4u);
  EXPECT_EQ(tex->GetLevelCount(), 3u);
  // A uniform picture stays uniform through any filter.
  for (uint32_t t : Texels(tex, 2)) EXPECT_EQ(t, 0xFF204060u);
  tex->Release();
  EXPECT_EQ(dev->Release(), 0u);
}

TEST_F(D3DXTextureTest, FormatsItCannotMakeAreInvalidCalls) {
  IDirect3DTexture8* tex = reinterpret_cast<IDirect3DTexture8*>(1);
  Bytes bmp = Bmp24(1, 1, {0xFF000000});
  EXPECT_EQ(Create(bmp, &tex, nullptr, 1, D3DFMT_R5G6B5), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex, nullptr);
  EXPECT_EQ(Create(Dds("DXT1", 4, 4, 1), &tex, nullptr, 1, D3DFMT_DXT5), D3DERR_INVALIDCALL);
  EXPECT_EQ(Create(Dds("DXT1", 4, 4, 1), &tex, nullptr, 1, D3DFMT_UNKNOWN, 0, 8, 8), D3DERR_INVALIDCALL);
  EXPECT_TRUE(Logged("not resized"));
  EXPECT_EQ(Create(bmp, &tex, nullptr, 1, D3DFMT_A8R8G8B8), D3D_OK);
  tex->Release();
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, bmp.data(), UINT(bmp.size()), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, 0, 0, 0, nullptr, nullptr, &tex),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_dev, bmp.data(), 0, 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0,
                                                0, 0, nullptr, nullptr, &tex),
            D3DERR_INVALIDCALL);
}

TEST_F(D3DXTextureTest, DeviceFailuresArePassedOnAndLeaveNothingBehind) {
  Bytes bmp = Bmp24(2, 2, {1, 2, 3, 4});
  IDirect3DTexture8* tex = nullptr;
  EvD3D8RecordFailNext("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1);
  EXPECT_EQ(Create(bmp, &tex), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(tex, nullptr);
  EXPECT_TRUE(Logged("CreateTexture of 2 x 2"));
  // A failed lock releases the half-made texture (the fixture counts live objects).
  EvD3D8RecordFailNext("LockRect", D3DERR_INVALIDCALL, 1);
  EXPECT_EQ(Create(bmp, &tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(tex, nullptr);
  EXPECT_TRUE(Logged("LockRect of level 0 failed"));
}

TEST_F(D3DXTextureTest, FilesThatLieOrAreCutShortAreInvalidData) {
  Bytes dds = Dds("DXT1", 8, 8, 2);
  Bytes ddsCut(dds.begin(), dds.end() - 4);
  Bytes ddsHuge = Dds("DXT1", 4, 4, 1);
  ddsHuge[16] = 0xFF;
  ddsHuge[17] = 0xFF;
  ddsHuge[18] = 0xFF;
  Bytes bmp = Bmp24(2, 2, {1, 2, 3, 4});
  Bytes bmpOffset = bmp;
  bmpOffset[10] = 0xF0;
  bmpOffset[11] = 0xFF;
  Bytes bmpCut(bmp.begin(), bmp.end() - 3);
  Bytes bmpPalette = bmp;
  bmpPalette[28] = 8;  // 8 bits: a palette of 256 entries the file does not hold
  Bytes bmpWide = bmp;
  bmpWide[21] = 0x40;  // width 0x40000002
  Bytes tgaRun = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20, 0x85, 1, 2, 3};
  Bytes tgaCut = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0x20, 1, 2, 3};
  Bytes jpeg = SolidJpeg(8, 8, 1, 2, 3);
  Bytes jpegJunk = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12};
  struct Case {
    const char* what;
    Bytes file;
    const char* log;
  } cases[] = {
      {"DDS level cut short", ddsCut, "is cut short"},
      {"DDS of a huge width", ddsHuge, "out of range"},
      {"BMP offset past the file", bmpOffset, "outside the file"},
      {"BMP rows cut short", bmpCut, "outside the file"},
      {"BMP palette outside the file", bmpPalette, "palette lies outside"},
      {"BMP width overflowing", bmpWide, "out of range"},
      {"TGA run past the image", tgaRun, "goes past the image"},
      {"TGA cut short", tgaCut, "cut short"},
      {"JPEG cut to its header", Bytes(jpeg.begin(), jpeg.begin() + 20), "JPEG"},
      {"JPEG junk", jpegJunk, "JPEG"},
      {"nothing known", {1, 2, 3}, "too short"},
      {"zero-sized TGA", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0x20}, "not a DDS, BMP, JPEG"},
  };
  for (const Case& c : cases) {
    LogLines().clear();
    IDirect3DTexture8* tex = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(Create(c.file, &tex), D3DXERR_INVALIDDATA) << c.what;
    EXPECT_EQ(tex, nullptr) << c.what;
    EXPECT_TRUE(Logged(c.log)) << c.what;
  }
}

}  // namespace
