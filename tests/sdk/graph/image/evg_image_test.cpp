// The image object: file types, flips, canvas and resampling, device fitting,
// mip counts, GDI bitmaps, the BMP probe, loading through the file system,
// the texel converters and the scratch row the engine base frees.
#include <cstring>

#include "base/data/ev_file.h"
#include "evplat/win32/gdi.h"
#include "image_test_util.h"

using namespace imagetest;

namespace {

class ImageObjectTest : public ImageTest {
 protected:
  // A loaded RGBA image whose pixel i holds (i, 2i, 3i, 255) (bytes wrap).
  void Numbered(EvImage* img, int w, int h) {
    ASSERT_TRUE(img->Create(w, h, true));
    for (int i = 0; i < w * h; ++i) {
      img->m_pPixels[4 * i] = uint8_t(i);
      img->m_pPixels[4 * i + 1] = uint8_t(2 * i);
      img->m_pPixels[4 * i + 2] = uint8_t(3 * i);
      img->m_pPixels[4 * i + 3] = 255;
    }
    img->m_bLoaded = 1;
  }
};

TEST_F(ImageObjectTest, TheFileTypeComesFromTheExtensionAndDefaultsToBmp) {
  struct Case {
    const char* name;
    int32_t type;
  } cases[] = {
      {"a.dds", EVIMAGE_FILE_DDS}, {"B.DDS", EVIMAGE_FILE_DDS}, {"dir\\c.Bmp", EVIMAGE_FILE_BMP},
      {"d.tga", EVIMAGE_FILE_TGA}, {"x/e.JPG", EVIMAGE_FILE_JPG},  {"f.jpeg", EVIMAGE_FILE_BMP},
      {"noext", EVIMAGE_FILE_BMP}, {"g.dds/h", EVIMAGE_FILE_BMP},   {"", EVIMAGE_FILE_BMP},
  };
  for (const Case& c : cases) EXPECT_EQ(EvImage::GetFileType(c.name), c.type) << c.name;
}

TEST_F(ImageObjectTest, ANewImageIsEmptyWithOneMipLevel) {
  EvImage img;
  EXPECT_EQ(img.m_pPixels, nullptr);
  EXPECT_EQ(img.m_nMipCount, 1);
  EXPECT_EQ(img.m_bLoaded, 0);
  EXPECT_EQ(img.GetMipLevelCount(), 0);
  EXPECT_FALSE(img.Create(0, 5, false));
  EXPECT_FALSE(img.Create(kEvImageMaxSide + 1, 1, false));
  EXPECT_TRUE(GraphLogged("out of range"));
  ASSERT_TRUE(img.Create(3, 2, true));
  EXPECT_EQ(img.m_nSize, 24);
  EXPECT_EQ(img.m_bHasAlpha, 1);
  img.FreePixels();
  EXPECT_EQ(img.GetPixels(), nullptr);
}

TEST_F(ImageObjectTest, FlippingSwapsRowsOnlyWhenLoadedOrForced) {
  EvImage img;
  Numbered(&img, 2, 3);
  img.m_bLoaded = 0;
  img.FlipVertical(false);
  EXPECT_EQ(Px(img, 0, 0), Rgba(0, 0, 0, 255));  // neither loaded nor forced
  img.FlipVertical(true);
  EXPECT_EQ(Px(img, 0, 0), Rgba(4, 8, 12, 255));  // row 2 came up
  EXPECT_EQ(Px(img, 1, 1), Rgba(3, 6, 9, 255));   // row 1 stayed
  EXPECT_EQ(Px(img, 1, 2), Rgba(1, 2, 3, 255));   // row 0 went down
}

TEST_F(ImageObjectTest, TheColourKeyComesFromTheFirstPixelOfTheLastRow) {
  EvImage img;
  Numbered(&img, 2, 3);
  img.ColorKeyFromCorner();
  EXPECT_EQ(img.m_bColorKey, 1);
  EXPECT_EQ(img.m_nColorKey[0], 4);
  EXPECT_EQ(img.m_nColorKey[1], 8);
  EXPECT_EQ(img.m_nColorKey[2], 12);
  img.SetColorKey(false, 1, 2, 3);
  EXPECT_EQ(img.m_bColorKey, 0);
  EXPECT_EQ(img.m_nColorKey[2], 3);
}

TEST_F(ImageObjectTest, ResizingTheCanvasKeepsTheTopLeftCornerAndZeroesTheRest) {
  EvImage img;
  Numbered(&img, 4, 4);
  img.ResizeCanvas(2, 6);
  EXPECT_EQ(img.m_nWidth, 2);
  EXPECT_EQ(img.m_nHeight, 6);
  EXPECT_EQ(img.m_nSize, 48);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) {
      int i = y * 4 + x;
      EXPECT_EQ(Px(img, x, y), Rgba(i, 2 * i, 3 * i, 255));
    }
  for (int y = 4; y < 6; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(Px(img, x, y), 0u);
}

TEST_F(ImageObjectTest, ResamplingRepeatsNearestPixelsOrBlendsThemByACosineWeight) {
  const uint8_t src[8] = {0, 100, 200, 255, 100, 200, 0, 55};
  uint8_t out[16];
  ASSERT_TRUE(EvImageResample(src, 2, 1, out, 4, 1, 0));
  const uint8_t nearest[16] = {0, 100, 200, 255, 0, 100, 200, 255, 100, 200, 0, 55, 100, 200, 0, 55};
  EXPECT_EQ(std::memcmp(out, nearest, 16), 0);
  ASSERT_TRUE(EvImageResample(src, 2, 1, out, 4, 1, 2));
  // u = 0 and 1 land on the pixels; u = 0.5 has weight (1 - cos(pi/2)) / 2 =
  // 1/2, the average; u = 1.5 has no right neighbour and keeps the last pixel.
  const uint8_t cosine[16] = {0, 100, 200, 255, 50, 150, 100, 155, 100, 200, 0, 55, 100, 200, 0, 55};
  EXPECT_EQ(std::memcmp(out, cosine, 16), 0);
  EXPECT_FALSE(EvImageResample(nullptr, 2, 1, out, 4, 1, 0));
  EXPECT_FALSE(EvImageResample(src, 2, 1, nullptr, 4, 1, 0));
  EXPECT_FALSE(EvImageResample(src, 0, 1, out, 4, 1, 0));
}

TEST_F(ImageObjectTest, FittingToTheDeviceTakesPowersOfTwoWithinItsLimits) {
  struct Case {
    int w, h;
    int32_t maxW, maxH;
    bool square;
    int wantW, wantH;
  } cases[] = {
      {600, 300, 512, 512, false, 512, 256},
      {64, 64, 512, 512, false, 64, 64},
      {600, 300, 1024, 1024, true, 256, 256},
      {2048, 100, 256, 512, false, 256, 64},
  };
  for (const Case& c : cases) {
    EvImage_SetDeviceLimits(c.maxW, c.maxH, c.square);
    EvImage img;
    Numbered(&img, c.w, c.h);
    img.FitToDevice();
    EXPECT_EQ(img.m_nWidth, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(img.m_nHeight, c.wantH) << c.w << "x" << c.h;
    EXPECT_EQ(img.m_nSize, c.wantW * c.wantH * 4);
  }
}

TEST_F(ImageObjectTest, MipLevelsCountTheHalvingsOfTheLongerSide) {
  struct Case {
    int w, h, levels;
  } cases[] = {{1, 1, 1}, {1024, 512, 11}, {256, 64, 9}, {3, 7, 3}};
  for (const Case& c : cases) {
    EvImage img;
    ASSERT_TRUE(img.Create(c.w, c.h, false));
    EXPECT_EQ(img.GetMipLevelCount(), c.levels) << c.w << "x" << c.h;
  }
}

TEST_F(ImageObjectTest, ABitmapGetsPaddedBgrRowsWithImageRowZeroAtTheBottom) {
  EvImage img;
  Numbered(&img, 3, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP bm = img.CreateBitmap(dc);
  ASSERT_NE(bm, nullptr);
  // Read back as a 24-bit bottom-up DIB: rows of 12 bytes, DIB row 0 = bottom.
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  uint8_t rows[24];
  ASSERT_EQ(GetDIBits(dc, bm, 0, 2, rows, &info, DIB_RGB_COLORS), 2);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 3; ++x) {
      int i = r * 3 + x;  // image row r is DIB row r
      const uint8_t* p = rows + r * 12 + x * 3;
      EXPECT_EQ(p[0], 3 * i);
      EXPECT_EQ(p[1], 2 * i);
      EXPECT_EQ(p[2], i);
    }
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_FALSE(DeleteObject(bm));  // a freed handle is refused, not followed
  // No pixels, or a dead context: no bitmap.
  EvImage empty;
  EXPECT_EQ(empty.CreateBitmap(dc), nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(img.CreateBitmap(dc), nullptr);
  EXPECT_TRUE(GraphLogged("CreateCompatibleBitmap failed"));
}

TEST_F(ImageObjectTest, TheBmpProbeAcceptsOnlyAPlain24BitFileOfTheGivenLength) {
  EvImage img;
  Numbered(&img, 5, 4);
  ASSERT_TRUE(img.SaveBmp(Path("probe.bmp").c_str()));
  ev_base::EvMemoryArchive ar;
  ASSERT_TRUE(ar.BeginWrite(16));
  ASSERT_TRUE(img.SaveBmp(&ar));
  Bytes file(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
  int32_t w = 0, h = 0;
  EXPECT_TRUE(EvImage_ProbeBmp(file.data(), int32_t(file.size()), &w, &h));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 4);
  EXPECT_FALSE(EvImage_ProbeBmp(file.data(), int32_t(file.size()) - 1, &w, &h));  // size field differs
  EXPECT_FALSE(EvImage_ProbeBmp(file.data(), 20, &w, &h));
  Bytes bits32 = file;
  bits32[28] = 32;
  EXPECT_FALSE(EvImage_ProbeBmp(bits32.data(), int32_t(bits32.size()), &w, &h));
  w = h = 0;
  EXPECT_TRUE(EvImage_ProbeBmp(Path("probe.bmp").c_str(), &w, &h));
  EXPECT_EQ(w, 5);
  EXPECT_FALSE(EvImage_ProbeBmp(Path("none.bmp").c_str(), &w, &h));
}

TEST_F(ImageObjectTest, LoadingGoesThroughTheFileSystemAndFromMemory) {
  EvImage img;
  Numbered(&img, 4, 4);
  ASSERT_TRUE(img.SaveBmp(Path("l.bmp").c_str()));
  EvImage back;
  back.SetColorKey(true, 1, 2, 3);
  ASSERT_TRUE(back.LoadFromFile(Path("l.bmp").c_str()));
  EXPECT_EQ(back.m_bLoaded, 1);
  EXPECT_EQ(back.m_bColorKey, 0);  // a load switches the key off
  EXPECT_EQ(back.m_nFileType, EVIMAGE_FILE_BMP);
  // Saved bottom row first: the file's top row is image row 3.
  EXPECT_EQ(Px(back, 1, 0), Px(img, 1, 3));
  EXPECT_FALSE(back.LoadFromFile(Path("missing.bmp").c_str()));
  EXPECT_TRUE(GraphLogged("cannot open"));

  ev_base::EvMemoryArchive ar;
  ASSERT_TRUE(ar.BeginWrite(16));
  ASSERT_TRUE(img.SaveBmp(&ar));
  EvImage mem;
  ASSERT_TRUE(mem.LoadBmpFromMemory(ar.GetBuffer(), ar.GetSize()));
  EXPECT_EQ(mem.m_bLoaded, 1);
  EXPECT_EQ(Px(mem, 2, 1), Px(img, 2, 2));
  EXPECT_FALSE(mem.LoadBmpFromMemory(nullptr, 10));
  EXPECT_FALSE(mem.LoadBmpFromMemory(ar.GetBuffer(), 30));
  EXPECT_EQ(mem.m_bLoaded, 0);
  EXPECT_EQ(mem.m_pPixels, nullptr);

  // JPEG through the file system; TGA is never written but the file is made.
  ASSERT_TRUE(img.SaveJpg(Path("l.jpg").c_str()));
  EvImage jpg;
  EXPECT_TRUE(jpg.LoadFromFile(Path("l.jpg").c_str()));
  EXPECT_EQ(jpg.m_nFileType, EVIMAGE_FILE_JPG);
  EXPECT_FALSE(img.SaveTga(Path("l.tga").c_str()));
  EXPECT_TRUE(EvGetBase()->GetFileSystem()->Exists(Path("l.tga").c_str(), false));
}

TEST_F(ImageObjectTest, TexelConvertersWriteEachFormatRowByRow) {
  // Every source pixel is (r, g, b, a) = (200, 100, 50, 150); the texels below
  // are worked out by hand from each format's bit layout.
  struct Case {
    const char* what;
    EvImage_ConvertPixels convert;
    Bytes texel;
  } cases[] = {
      {"A8R8G8B8", EvImage_ConvertA8R8G8B8, {50, 100, 200, 150}},
      {"X8R8G8B8", EvImage_ConvertX8R8G8B8, {50, 100, 200, 150}},
      {"R8G8B8", EvImage_ConvertR8G8B8, {50, 100, 200}},
      {"A4R4G4B4", EvImage_ConvertA4R4G4B4, {0x63, 0x9C}},
      {"A8R3G3B2", EvImage_ConvertA8R3G3B2, {0xCC, 0x96}},
      {"A1R5G5B5", EvImage_ConvertA1R5G5B5, {0x86, 0xE5}},
      {"R5G6B5", EvImage_ConvertR5G6B5, {0x26, 0xCB}},
      {"X1R5G5B5", EvImage_ConvertX1R5G5B5, {0x86, 0x65}},
      {"X4R4G4B4", EvImage_ConvertX4R4G4B4, {0x63, 0x0C}},
      {"V8U8", EvImage_ConvertV8U8, {200, 100}},
      {"L6V5U5", EvImage_ConvertL6V5U5, {0x86, 0xC9}},
  };
  // Two rows of two pixels; the source has one spare pixel per row and the
  // target three spare bytes, which must stay untouched.
  uint8_t src[2 * 3 * 4];
  for (int i = 0; i < 6; ++i) {
    src[4 * i] = 200;
    src[4 * i + 1] = 100;
    src[4 * i + 2] = 50;
    src[4 * i + 3] = 150;
  }
  for (const Case& c : cases) {
    const int bpp = int(c.texel.size()), pitch = 2 * bpp + 3;
    Bytes dst(size_t(2 * pitch), 0xEE);
    c.convert(2, 2, dst.data(), pitch, src, 12);
    Bytes want;
    for (int r = 0; r < 2; ++r) {
      for (int x = 0; x < 2; ++x) want.insert(want.end(), c.texel.begin(), c.texel.end());
      want.insert(want.end(), {0xEE, 0xEE, 0xEE});
    }
    EXPECT_EQ(dst, want) << c.what;
  }
}

TEST_F(ImageObjectTest, PowersOfTwoAreToldAndFloored) {
  struct Case {
    uint32_t v;
    bool pow2;
    uint32_t floor;
  } cases[] = {{0, false, 0},          {1, true, 1},          {3, false, 2},
               {600, false, 512},      {1024, true, 1024},    {1u << 28, true, 1u << 28},
               {1u << 29, true, 1u << 28}, {0xFFFFFFFFu, false, 1u << 28}};
  for (const Case& c : cases) {
    EXPECT_EQ(EvImage_IsPowerOfTwo(c.v), c.pow2) << c.v;
    EXPECT_EQ(EvImage_FloorPowerOfTwo(c.v), c.floor) << c.v;
  }
}

TEST_F(ImageObjectTest, TheScratchRowGrowsWithFlipsAndTheBaseFreesItAtShutdown) {
  EvImage img;
  Numbered(&img, 100, 2);
  img.FlipVertical(false);
  EXPECT_EQ(EvImage_ScratchRowBytes(), 400);
  EvImage narrow;
  Numbered(&narrow, 10, 2);
  narrow.FlipVertical(false);
  EXPECT_EQ(EvImage_ScratchRowBytes(), 400);  // kept at the longest row
  evBaseExit();
  m_started = false;
  EXPECT_EQ(EvImage_ScratchRowBytes(), 0);
  ImageLibraryShutdown();  // a second call finds nothing to free
  EXPECT_EQ(EvImage_ScratchRowBytes(), 0);
}

}  // namespace
