// Shared by the image tests: an engine base with its file system and a tap on
// the "Graph" log, files built byte by byte from their formats, and a stream
// over bytes in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_archive.h"
#include "graph/evg_image.h"
#include "graph/evg_image_codec.h"

namespace imagetest {

typedef std::vector<uint8_t> Bytes;

std::vector<std::string>& GraphLog();
bool GraphLogged(const std::string& text);

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A file under the test's own scratch directory.
  std::string Path(const std::string& name) const;

  std::string m_dir;
  bool m_started = false;
};

// Little-endian writers.
void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

// A 128-byte DDS header: FourCC code ("DXT1" ..), flags, size, linear size or
// pitch, depth, mip count, caps and caps2.
struct DdsHeader {
  uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000;  // caps, height, width, pixel format, linear size
  uint32_t width = 4, height = 4, linear = 0, depth = 0, mips = 0;
  uint32_t pfFlags = 0x4;
  char fourcc[5] = "DXT1";
  uint32_t bitCount = 0;
  uint32_t caps = 0x1000, caps2 = 0;
};
Bytes DdsFile(const DdsHeader& h, const Bytes& data);

// A BMP with the given header values and raw pixel bytes after `offset`.
struct BmpHeader {
  int32_t width = 1, height = 4;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t offset = 54;
  uint32_t infoSize = 40;
  uint16_t planes = 1;
};
Bytes BmpFile(const BmpHeader& h, const Bytes& afterHeader);

// An 18-byte TGA header followed by the data.
Bytes TgaFile(int type, int width, int height, int depth, int descriptor, const Bytes& data, int idLength = 0);

// Reads bytes through a stream with the reader chosen by `name`.
bool LoadBytes(EvImage* image, const char* name, const Bytes& bytes);

// The pixel (x, y) of an RGBA image as 0xRRGGBBAA.
uint32_t Px(const EvImage& image, int x, int y);
inline uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return (r << 24) | (g << 16) | (b << 8) | a; }

}  // namespace imagetest
