// The JPEG codec: a round trip through the writer and the reader within a
// stated error, the quality setting, and the streams it must refuse.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include "image_test_util.h"

using namespace imagetest;

namespace {

class JpegTest : public ImageTest {
 protected:
  // A smooth picture: red along x, green along y, blue fixed.
  void Gradient(EvImage* img, int w, int h) {
    ASSERT_TRUE(img->Create(w, h, false));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = img->m_pPixels + (size_t(y) * w + x) * 4;
        p[0] = uint8_t(x * 255 / (w - 1));
        p[1] = uint8_t(y * 255 / (h - 1));
        p[2] = 128;
        p[3] = 255;
      }
  }

  Bytes Save(const EvImage& img) {
    ev_base::EvMemoryArchive ar;
    EXPECT_TRUE(ar.BeginWrite(1024));
    EXPECT_TRUE(img.SaveJpg(&ar));
    return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
  }
};

// A one-component JPEG made by libjpeg itself.
Bytes GreyJpeg() {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 8;
  c.image_height = 8;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  unsigned char row[8] = {0, 30, 60, 90, 120, 150, 180, 210};
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes b(out, out + size);
  std::free(out);
  return b;
}

TEST_F(JpegTest, ARoundTripKeepsThePictureWithinTheStatedErrorBottomRowFirst) {
  const int w = 64, h = 48;
  EvImage img;
  Gradient(&img, w, h);
  Bytes file = Save(img);
  ASSERT_GT(file.size(), 100u);
  EXPECT_TRUE(EvImageCodec_IsJpeg(file.data()));
  EvImage back;
  ASSERT_TRUE(LoadBytes(&back, "rt.jpg", file));
  EXPECT_EQ(back.m_nWidth, w);
  EXPECT_EQ(back.m_nHeight, h);
  EXPECT_EQ(back.m_nSize, w * h * 4);
  EXPECT_EQ(back.m_bHasAlpha, 0);
  EXPECT_EQ(back.m_nFileType, EVIMAGE_FILE_JPG);
  // The writer emits image row 0 as the bottom row, so the decoded picture is
  // upside down; at quality 80 a smooth gradient stays within 12 levels per
  // channel and 2 on average.
  int worst = 0;
  double total = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* a = img.m_pPixels + (size_t(h - 1 - y) * w + x) * 4;
      const uint8_t* b = back.m_pPixels + (size_t(y) * w + x) * 4;
      for (int k = 0; k < 3; ++k) {
        int d = std::abs(int(a[k]) - int(b[k]));
        worst = d > worst ? d : worst;
        total += d;
      }
      EXPECT_EQ(b[3], 0);  // the reader gives alpha 0
    }
  EXPECT_LE(worst, 12);
  EXPECT_LE(total / (w * h * 3), 2.0);
}

TEST_F(JpegTest, TheQualitySettingChangesWhatIsWritten) {
  EvImage img;
  Gradient(&img, 64, 64);
  EvImage_SetJpegQuality(10);
  size_t low = Save(img).size();
  EvImage_SetJpegQuality(95);
  size_t high = Save(img).size();
  EXPECT_EQ(EvImage_GetJpegQuality(), 95);
  EXPECT_LT(low, high);
}

TEST_F(JpegTest, ACutFileDecodesTheLinesItHas) {
  EvImage img;
  Gradient(&img, 64, 64);
  Bytes file = Save(img);
  Bytes cut(file.begin(), file.begin() + long(file.size() * 2 / 3));
  EvImage back;
  ASSERT_TRUE(LoadBytes(&back, "cut.jpg", cut));
  EXPECT_EQ(back.m_nWidth, 64);
  EXPECT_EQ(back.m_nHeight, 64);
  // The first decoded line came from data that was there.
  EXPECT_NEAR(back.m_pPixels[0], img.m_pPixels[(63 * 64) * 4], 12);
}

TEST_F(JpegTest, GreyEmptyAndBrokenStreamsAreRefusedWithALogLine) {
  Bytes junk = {0xFF, 0xD8, 0x12, 0x34, 0x56, 0x78, 0x9A};
  struct Case {
    const char* what;
    Bytes file;
    const char* log;
  } cases[] = {
      {"greyscale", GreyJpeg(), "1 components"},
      {"empty", {}, "EvImageCodec_ReadJpeg"},
      {"junk after the marker", junk, "EvImageCodec_ReadJpeg"},
      {"a BMP", {'B', 'M', 0, 0, 0, 0}, "EvImageCodec_ReadJpeg"},
  };
  for (const Case& c : cases) {
    GraphLog().clear();
    EvImage img;
    EXPECT_FALSE(LoadBytes(&img, "x.jpg", c.file)) << c.what;
    EXPECT_EQ(img.m_pPixels, nullptr) << c.what;
    EXPECT_EQ(img.m_bLoaded, 0) << c.what;
    EXPECT_TRUE(GraphLogged(c.log)) << c.what;
  }
  const uint8_t bmp[2] = {'B', 'M'};
  EXPECT_FALSE(EvImageCodec_IsJpeg(bmp));
  EXPECT_FALSE(EvImageCodec_IsJpeg(nullptr));
}

TEST_F(JpegTest, TheFailedFlagEndsTheReadInProgressWithFalse) {
  // The flag is cleared when decompression starts, so setting it before a
  // read changes nothing ...
  EvImage img;
  Gradient(&img, 16, 16);
  Bytes file = Save(img);
  EvImageCodec_SetJpegFailed();
  EvImage back;
  EXPECT_TRUE(LoadBytes(&back, "ok.jpg", file));
  // ... and a stream that ends before any byte arrives sets it during one.
  ev_base::EvMemoryArchive empty(file.data(), 0);
  EvImage none;
  EXPECT_FALSE(EvImageCodec_ReadJpeg(&empty, &none));
}

TEST_F(JpegTest, TheWriterRefusesRawDataAndStreamsOpenForReading) {
  EvImage img;
  Gradient(&img, 8, 8);
  Bytes some(16, 0);
  ev_base::EvMemoryArchive reading(some.data(), int(some.size()));
  EXPECT_FALSE(img.SaveJpg(&reading));
  img.m_bRaw = 1;
  ev_base::EvMemoryArchive ar;
  ASSERT_TRUE(ar.BeginWrite(64));
  EXPECT_FALSE(img.SaveJpg(&ar));
  EXPECT_EQ(ar.GetSize(), 0);
  img.m_bRaw = 0;
  EXPECT_FALSE(EvImageCodec_WriteJpeg(static_cast<ev_base::EvArchive*>(nullptr), &img));
  EXPECT_TRUE(GraphLogged("EvImageCodec_WriteJpeg"));
}

}  // namespace
