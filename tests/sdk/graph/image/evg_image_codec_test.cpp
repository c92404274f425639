// DXT blocks, DDS, BMP and TGA files as their formats lay them out, the BMP
// writer, and the files with lying headers that must fail without reading
// outside what they hold. Every expected colour is worked out by hand from
// the format's rules.
#include <vector>

#include "image_test_util.h"

using namespace imagetest;

namespace {

class CodecTest : public ImageTest {};

// One 4 x 4 block decoded alone.
std::vector<uint32_t> DecodeBlock(int32_t format, const Bytes& block) {
  std::vector<uint8_t> rgba(64, 0xEE);
  EXPECT_TRUE(EvImageCodec_DecodeDxt(format, block.data(), int64_t(block.size()), 4, 4, rgba.data()));
  std::vector<uint32_t> out;
  for (int i = 0; i < 16; ++i) out.push_back(Rgba(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]));
  return out;
}

TEST_F(CodecTest, DxtBlocksDecodeByTheirColourAndAlphaRules) {
  struct Case {
    const char* what;
    int32_t format;
    Bytes block;
    // texel index -> expected colour; texels not listed take `rest`
    std::vector<std::pair<int, uint32_t>> texels;
    uint32_t rest;
  } cases[] = {
      // c0 red 0xF800 > c1 blue 0x001F: colour 2 = (2*248+0+1)/3 = 165 red, (0+248+1)/3 = 83 blue.
      {"DXT1 four colours", EVIMAGE_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}, {}, Rgba(165, 0, 83, 255)},
      // c0 <= c1: colour 2 is the plain average (124, 0, 124).
      {"DXT1 three colours", EVIMAGE_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xAA, 0xAA, 0xAA, 0xAA}, {}, Rgba(124, 0, 124, 255)},
      // ... and index 3 keeps (c0 + 2 c1 + 1) / 3 with alpha 0.
      {"DXT1 transparent index", EVIMAGE_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF}, {}, Rgba(165, 0, 83, 0)},
      // Indices 0, 1, 2, 3 along the first row pick c0, c1 and the two blends.
      {"DXT1 index order", EVIMAGE_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00},
       {{0, Rgba(248, 0, 0, 255)}, {1, Rgba(0, 0, 248, 255)}, {2, Rgba(165, 0, 83, 255)}, {3, Rgba(83, 0, 165, 255)}},
       Rgba(248, 0, 0, 255)},
      // DXT3 row 0 nibbles F, 1, 0, 8 -> 255, 17, 0, 136; other rows 0. Colour c0 = red, indices 0.
      {"DXT3 alpha nibbles", EVIMAGE_DXT3,
       {0x1F, 0x80, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0},
       {{0, Rgba(248, 0, 0, 255)}, {1, Rgba(248, 0, 0, 17)}, {2, Rgba(248, 0, 0, 0)}, {3, Rgba(248, 0, 0, 136)}},
       Rgba(248, 0, 0, 0)},
      // DXT3 colours always use four colours, even with c0 <= c1.
      {"DXT3 four-colour rule", EVIMAGE_DXT3,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0x00, 0x00, 0xF8, 0xAA, 0xAA, 0xAA, 0xAA},
       {}, Rgba(83, 0, 165, 255)},
      // a0 255 > a1 0: texel 0 index 2 -> (6*255+3)/7 = 219, texel 1 index 7 -> (255+3)/7 = 36,
      // texel (1, 3) index 7 through bytes 5-7; the rest index 0 -> 255.
      {"DXT5 eight alphas", EVIMAGE_DXT5, {255, 0, 0x3A, 0x00, 0x00, 0x00, 0x80, 0x03, 0, 0, 0, 0, 0, 0, 0, 0},
       {{0, Rgba(0, 0, 0, 219)}, {1, Rgba(0, 0, 0, 36)}, {13, Rgba(0, 0, 0, 36)}}, Rgba(0, 0, 0, 255)},
      // a0 0 <= a1 255: index 2 -> (4*0+255+2)/5 = 51, index 6 -> 0, index 7 -> 255, index 0 -> 0.
      {"DXT5 six alphas", EVIMAGE_DXT5, {0, 255, 0xF2, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {{0, Rgba(0, 0, 0, 51)}, {1, Rgba(0, 0, 0, 0)}, {2, Rgba(0, 0, 0, 255)}}, Rgba(0, 0, 0, 0)},
      // Premultiplied: alpha 136, colour (80, 80, 40) -> 80*255/136 = 150, 40*255/136 = 75.
      {"DXT2 premultiplied", EVIMAGE_DXT2,
       {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x85, 0x52, 0, 0, 0, 0, 0, 0}, {}, Rgba(150, 150, 75, 136)},
      {"DXT4 premultiplied", EVIMAGE_DXT4, {136, 0, 0, 0, 0, 0, 0, 0, 0x85, 0x52, 0, 0, 0, 0, 0, 0}, {},
       Rgba(150, 150, 75, 136)},
      // A colour above its alpha (248 over 17) saturates at 255 instead of wrapping.
      {"DXT2 colour above alpha", EVIMAGE_DXT2,
       {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, {}, Rgba(255, 255, 255, 17)},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> got = DecodeBlock(c.format, c.block);
    for (int i = 0; i < 16; ++i) {
      uint32_t want = c.rest;
      for (const auto& t : c.texels)
        if (t.first == i) want = t.second;
      EXPECT_EQ(got[size_t(i)], want) << c.what << ", texel " << i;
    }
  }
}

TEST_F(CodecTest, AFiveByFiveDdsDecodesFourBlocksAndIgnoresTheTexelsBeyondIt) {
  // Blocks red, green, blue, white, each solid (c0 > c1 = 0, indices 0).
  Bytes blocks;
  for (uint16_t c : {0xF800, 0x07E0, 0x001F, 0xFFFF}) {
    Put16(blocks, c);
    Put16(blocks, 0);
    Put32(blocks, 0);
  }
  DdsHeader h;
  h.width = h.height = 5;
  h.linear = uint32_t(blocks.size());
  EvImage img;
  ASSERT_TRUE(LoadBytes(&img, "five.dds", DdsFile(h, blocks)));
  EXPECT_EQ(img.m_nWidth, 5);
  EXPECT_EQ(img.m_nHeight, 5);
  EXPECT_EQ(img.m_nSize, 5 * 5 * 4);
  EXPECT_EQ(img.m_bRaw, 0);
  EXPECT_EQ(img.m_nFormat, EVIMAGE_DXT1);
  EXPECT_EQ(img.m_nFileType, EVIMAGE_FILE_DDS);
  EXPECT_EQ(img.m_bLoaded, 1);
  EXPECT_EQ(Px(img, 0, 0), Rgba(248, 0, 0, 255));
  EXPECT_EQ(Px(img, 3, 3), Rgba(248, 0, 0, 255));
  EXPECT_EQ(Px(img, 4, 0), Rgba(0, 252, 0, 255));
  EXPECT_EQ(Px(img, 0, 4), Rgba(0, 0, 248, 255));
  EXPECT_EQ(Px(img, 4, 4), Rgba(248, 252, 248, 255));
}

TEST_F(CodecTest, DdsKeptCompressedStaysRawWithItsLinearSize) {
  EvImageCodec_KeepCompressed = 1;
  Bytes blocks(16, 0x5A);
  DdsHeader h;
  std::strcpy(h.fourcc, "DXT5");
  h.linear = 16;
  h.mips = 3;
  EvImage img;
  ASSERT_TRUE(LoadBytes(&img, "k.DDS", DdsFile(h, blocks)));
  EXPECT_EQ(img.m_bRaw, 1);
  EXPECT_EQ(img.m_nFormat, EVIMAGE_DXT5);
  EXPECT_EQ(img.m_nSize, 16);
  EXPECT_EQ(img.m_nMipCount, 3);
  EXPECT_EQ(std::memcmp(img.m_pPixels, blocks.data(), 16), 0);
  // Operations on RGBA pixels leave raw data alone.
  img.FlipVertical(true);
  img.ResizeCanvas(8, 8);
  img.Resample(2, 2);
  EXPECT_EQ(img.m_nWidth, 4);
  EXPECT_EQ(std::memcmp(img.m_pPixels, blocks.data(), 16), 0);
}

TEST_F(CodecTest, DdsWithoutSizeFlagsOrWithAPitchAloneIsSizedFromItsBlocks) {
  Bytes block = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
  struct Case {
    const char* what;
    uint32_t flags;
    uint32_t linear;
  } cases[] = {
      {"no size flag", 0x1 | 0x2 | 0x4 | 0x1000, 0},
      // The pitch names uncompressed rows; a DXT header leaves the bit count 0.
      {"pitch alone", 0x1 | 0x2 | 0x4 | 0x1000 | 0x8, 0},
  };
  for (const Case& c : cases) {
    DdsHeader h;
    h.flags = c.flags;
    h.linear = c.linear;
    EvImage img;
    ASSERT_TRUE(LoadBytes(&img, "p.dds", DdsFile(h, block))) << c.what;
    EXPECT_EQ(Px(img, 3, 3), Rgba(248, 0, 0, 255)) << c.what;
  }
}

TEST_F(CodecTest, DdsFilesThatLieOrAreCutShortFailWithALogLine) {
  Bytes block(8, 0);
  struct Case {
    const char* what;
    Bytes file;
    const char* log;
  };
  DdsHeader ok;
  ok.linear = 8;
  Bytes goodFile = DdsFile(ok, block);
  auto with = [&](void (*change)(DdsHeader&), const Bytes& data) {
    DdsHeader h = ok;
    change(h);
    return DdsFile(h, data);
  };
  Bytes badMagic = goodFile;
  badMagic[0] = 'X';
  Bytes badSize = goodFile;
  badSize[4] = 100;
  std::vector<Case> cases = {
      {"cut header", Bytes(goodFile.begin(), goodFile.begin() + 100), "header is cut short"},
      {"wrong magic", badMagic, "not a DDS header"},
      {"wrong header size", badSize, "not a DDS header"},
      {"zero width", with([](DdsHeader& h) { h.width = 0; }, block), "not a DDS header"},
      {"zero height", with([](DdsHeader& h) { h.height = 0; }, block), "not a DDS header"},
      {"oversized", with([](DdsHeader& h) { h.width = h.height = 0x10000000; }, block), "out of range"},
      {"not DXT", with([](DdsHeader& h) { std::strcpy(h.fourcc, "ATI2"); }, block), "only DXT1 to DXT5"},
      {"uncompressed", with([](DdsHeader& h) { h.pfFlags = 0x40; h.bitCount = 32; }, block), "only DXT1 to DXT5"},
      {"cube map", with([](DdsHeader& h) { h.caps = 0x1008; h.caps2 = 0x200; }, block), "cube maps"},
      {"linear size past the file", with([](DdsHeader& h) { h.linear = 0xFFFFFFF0u; }, block), "the header asks for"},
      {"data cut short", with([](DdsHeader& h) { h.width = h.height = 8; h.linear = 32; }, block), "the header asks for"},
      // The linear size is smaller than the blocks of an 8 x 8 image need.
      {"linear size below its blocks", with([](DdsHeader& h) { h.width = h.height = 8; }, block),
       "smaller than its blocks"},
  };
  for (const Case& c : cases) {
    GraphLog().clear();
    EvImage img;
    EXPECT_FALSE(LoadBytes(&img, "bad.dds", c.file)) << c.what;
    EXPECT_EQ(img.m_pPixels, nullptr) << c.what;
    EXPECT_EQ(img.m_bLoaded, 0) << c.what;
    EXPECT_TRUE(GraphLogged(c.log)) << c.what;
  }
}

TEST_F(CodecTest, AVolumeDdsDecodesEverySliceSizedFromItsRealBlocks) {
  // Two slices of 5 x 5 DXT1: 4 blocks each; the second slice is blue.
  Bytes data;
  for (int s = 0; s < 2; ++s)
    for (int b = 0; b < 4; ++b) {
      Put16(data, s == 0 ? 0xF800 : 0x001F);
      Put16(data, 0);
      Put32(data, 0);
    }
  DdsHeader h;
  h.width = h.height = 5;
  h.depth = 2;
  h.caps2 = 0x200000;
  h.linear = 32;
  EvImage img;
  ASSERT_TRUE(LoadBytes(&img, "v.dds", DdsFile(h, data)));
  EXPECT_EQ(img.m_nSize, 2 * 5 * 5 * 4);
  EXPECT_EQ(Px(img, 4, 4), Rgba(248, 0, 0, 255));
  EXPECT_EQ(Px(img, 4, 9), Rgba(0, 0, 248, 255));  // slice 1 follows slice 0
}

// ---- BMP ---------------------------------------------------------------------------------

TEST_F(CodecTest, ABottomUpBmpReadsPaddedRowsAndIsFlippedTopRowFirst) {
  // 3 x 4, 24 bits: rows of 9 bytes and 3 of padding; file row fr holds
  // pixel x as blue x*10+fr, green 100+fr, red 200+x.
  Bytes px;
  for (int fr = 0; fr < 4; ++fr) {
    for (int x = 0; x < 3; ++x) {
      px.push_back(uint8_t(x * 10 + fr));
      px.push_back(uint8_t(100 + fr));
      px.push_back(uint8_t(200 + x));
    }
    px.insert(px.end(), {0xAB, 0xAB, 0xAB});
  }
  BmpHeader h;
  h.width = 3;
  h.height = 4;
  EvImage img;
  ASSERT_TRUE(LoadBytes(&img, "a.bmp", BmpFile(h, px)));
  EXPECT_EQ(img.m_nWidth, 3);
  EXPECT_EQ(img.m_nHeight, 4);
  EXPECT_EQ(img.m_bHasAlpha, 0);
  EXPECT_EQ(img.m_nSize, 3 * 4 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(Px(img, x, y), Rgba(200 + x, 100 + (3 - y), x * 10 + (3 - y), 255)) << x << "," << y;
}

TEST_F(CodecTest, ATopDownBmpIsReadWithoutAFlip) {
  Bytes px;
  for (int r = 0; r < 8; ++r) px.insert(px.end(), {uint8_t(r), uint8_t(r + 1), uint8_t(r + 2), 0});
  BmpHeader h;
  h.width = 1;
  h.height = -8;
  EvImage img;
  ASSERT_TRUE(LoadBytes(&img, "t.bmp", BmpFile(h, px)));
  EXPECT_EQ(img.m_nHeight, 8);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(Px(img, 0, y), Rgba(y + 2, y + 1, y, 255));
}

TEST_F(CodecTest, An8BitBmpTakesItsPaletteWithTheReservedByteAsAlpha) {
  Bytes after;
  for (int i = 0; i < 256; ++i) after.insert(after.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 7});
  for (int i = 0; i < 16; ++i) after.push_back(uint8_t(i * 16));
  BmpHeader h;
  h.width = 4;
  h.height = 4;
  h.bits = 8;
  h.offset = 54 + 1024;
  EvImage img;
  ASSERT_TRUE(LoadBytes(&img, "p.bmp", BmpFile(h, after)));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      int idx = ((3 - y) * 4 + x) * 16;
      EXPECT_EQ(Px(img, x, y), Rgba(idx / 2, 255 - idx, idx, 7));
    }
}

TEST_F(CodecTest, Thirty2BitBmpsReadPlainAndBitFieldPixels) {
  // Plain: v = 0x80112233 -> red 0x11, green 0x22, blue 0x33, alpha 0x80.
  Bytes plain;
  for (int i = 0; i < 4; ++i) Put32(plain, 0x80112233u);
  BmpHeader h;
  h.bits = 32;
  EvImage img;
  ASSERT_TRUE(LoadBytes(&img, "p32.bmp", BmpFile(h, plain)));
  EXPECT_EQ(img.m_bHasAlpha, 1);
  EXPECT_EQ(Px(img, 0, 0), Rgba(0x11, 0x22, 0x33, 0x80));
  // Bit fields 5:6:5 in the low half: all ones -> 31 << 3, 63 << 2, 31 << 3.
  Bytes fields;
  Put32(fields, 0xF800);
  Put32(fields, 0x07E0);
  Put32(fields, 0x001F);
  for (int i = 0; i < 4; ++i) Put32(fields, 0xAB00FFFFu);
  h.compression = 3;
  h.offset = 54 + 12;
  EvImage bf;
  ASSERT_TRUE(LoadBytes(&bf, "bf.bmp", BmpFile(h, fields)));
  EXPECT_EQ(Px(bf, 0, 3), Rgba(248, 252, 248, 0xAB));
}

TEST_F(CodecTest, BmpFilesThatAreRefusedOrLieFailWithALogLine) {
  Bytes rows(12 * 4, 0);
  struct Case {
    const char* what;
    BmpHeader h;
    Bytes after;
    const char* log;
  };
  auto H = [](int32_t w, int32_t hgt, uint16_t bits, uint32_t comp, uint32_t off) {
    BmpHeader h;
    h.width = w;
    h.height = hgt;
    h.bits = bits;
    h.compression = comp;
    h.offset = off;
    return h;
  };
  std::vector<Case> cases = {
      {"height not a multiple of 4", H(3, 6, 24, 0, 54), Bytes(12 * 6, 0), "are not read"},
      {"zero width", H(0, 4, 24, 0, 54), rows, "are not read"},
      {"zero height", H(3, 0, 24, 0, 54), rows, "are not read"},
      {"run-length", H(3, 4, 8, 1, 54), rows, "compression 1"},
      {"16 bits", H(3, 4, 16, 0, 54), rows, "16 bits"},
      {"bit fields at 24 bits", H(3, 4, 24, 3, 54), rows, "compression 3"},
      {"width x height overflow", H(0x40000000, 0x40000000, 32, 0, 54), rows, "out of range"},
      {"offset past the file", H(3, 4, 24, 0, 100000), rows, "outside the file"},
      {"rows cut short", H(3, 4, 24, 0, 54), Bytes(30, 0), "outside the file"},
      {"palette cut short", H(4, 4, 8, 0, 54), Bytes(500, 0), "palette lies outside"},
      {"32-bit data cut short", H(4, 4, 32, 0, 54), Bytes(60, 0), "outside the file"},
      {"masks before the start", H(1, 4, 32, 3, 4), Bytes(16, 0), "masks lie outside"},
  };
  for (const Case& c : cases) {
    GraphLog().clear();
    EvImage img;
    EXPECT_FALSE(LoadBytes(&img, "bad.bmp", BmpFile(c.h, c.after))) << c.what;
    EXPECT_EQ(img.m_pPixels, nullptr) << c.what;
    EXPECT_TRUE(GraphLogged(c.log)) << c.what;
  }
  // The wrong signature and information-header size.
  Bytes file = BmpFile(H(3, 4, 24, 0, 54), rows);
  file[1] = 'X';
  EvImage img;
  EXPECT_FALSE(LoadBytes(&img, "sig.bmp", file));
  EXPECT_TRUE(GraphLogged("not a BMP header"));
}

TEST_F(CodecTest, TheBmpWriterWritesBottomRowFirstWithPaddedRows) {
  EvImage img;
  ASSERT_TRUE(img.Create(3, 2, false));
  for (int i = 0; i < 6; ++i) {
    img.m_pPixels[4 * i] = uint8_t(10 + i);      // red
    img.m_pPixels[4 * i + 1] = uint8_t(20 + i);  // green
    img.m_pPixels[4 * i + 2] = uint8_t(30 + i);  // blue
    img.m_pPixels[4 * i + 3] = 99;
  }
  ev_base::EvMemoryArchive ar;
  ASSERT_TRUE(ar.BeginWrite(16));
  ASSERT_TRUE(img.SaveBmp(&ar));
  ASSERT_EQ(ar.GetSize(), 54 + 2 * 12);
  const uint8_t* b = ar.GetBuffer();
  Bytes want = {'B', 'M'};
  Put32(want, 78);
  want.insert(want.end(), {'E', 'V', '.', 0});
  Put32(want, 54);
  Put32(want, 40);
  Put32(want, 3);
  Put32(want, 2);
  Put16(want, 1);
  Put16(want, 24);
  for (int i = 0; i < 6; ++i) Put32(want, 0);
  for (int r = 0; r < 2; ++r) {
    for (int x = 0; x < 3; ++x) {
      int i = r * 3 + x;
      want.insert(want.end(), {uint8_t(30 + i), uint8_t(20 + i), uint8_t(10 + i)});
    }
    want.insert(want.end(), {0, 0, 0});
  }
  EXPECT_EQ(Bytes(b, b + ar.GetSize()), want);
  // A failing stream, raw data and a loading stream are refused.
  ev_base::EvMemoryArchive reading(want.data(), int(want.size()));
  EXPECT_FALSE(img.SaveBmp(&reading));
  EXPECT_FALSE(EvImageCodec_WriteBmp(static_cast<ev_base::EvArchive*>(nullptr), &img));
  EXPECT_FALSE(EvImageCodec_WriteBmp(&ar, static_cast<const EvImage*>(nullptr)));
}

// A storing stream that takes only so many bytes, as a full disk would.
class ShortStream : public ev_base::EvArchive {
 public:
  explicit ShortStream(int room) : m_room(room) {}
  int Serialize(void*, int count) override {
    int took = count < m_room ? count : m_room;
    m_room -= took;
    return took;
  }

 private:
  int m_room;
};

TEST_F(CodecTest, WritersReportAStreamThatTakesFewerBytesThanWritten) {
  EvImage img;
  ASSERT_TRUE(img.Create(64, 64, false));
  // Noise, so that the JPEG too runs well past every room below.
  uint32_t seed = 1;
  for (int i = 0; i < 64 * 64 * 4; ++i) {
    seed = seed * 1664525u + 1013904223u;
    img.m_pPixels[i] = uint8_t(seed >> 24);
  }
  for (int room : {10, 54, 54 + 100, 3000}) {
    GraphLog().clear();
    ShortStream bmp(room);
    EXPECT_FALSE(img.SaveBmp(&bmp)) << room;
    ShortStream jpg(room);
    EXPECT_FALSE(img.SaveJpg(&jpg)) << room;
    EXPECT_TRUE(GraphLogged("EvImageCodec_WriteBmp")) << room;
    EXPECT_TRUE(GraphLogged("EvImageCodec_WriteJpeg: the stream took fewer bytes")) << room;
  }
  ShortStream plenty(1 << 20);
  EXPECT_TRUE(img.SaveBmp(&plenty));
  ShortStream plentyJpg(1 << 20);
  EXPECT_TRUE(img.SaveJpg(&plentyJpg));
}

// ---- TGA ---------------------------------------------------------------------------------

TEST_F(CodecTest, TgaRowOrderFollowsTheDescriptorAndChannelsAreSwapped) {
  // 2 x 2, 24 bits: file pixels (b, g, r) = (i, 10 + i, 20 + i) for i = 0..3.
  Bytes px24;
  for (int i = 0; i < 4; ++i) px24.insert(px24.end(), {uint8_t(i), uint8_t(10 + i), uint8_t(20 + i)});
  Bytes px32;
  for (int i = 0; i < 4; ++i) px32.insert(px32.end(), {uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), uint8_t(40 + i)});
  struct Case {
    const char* what;
    Bytes file;
    bool topDown;
    bool alpha;
  } cases[] = {
      {"24 bits, top-down", TgaFile(2, 2, 2, 24, 0x20, px24), true, false},
      {"24 bits, bottom-up", TgaFile(2, 2, 2, 24, 0x00, px24), false, false},
      {"32 bits, top-down", TgaFile(2, 2, 2, 32, 0x28, px32), true, true},
      {"32 bits, bottom-up, ID field", TgaFile(2, 2, 2, 32, 0x08, px32, 5), false, true},
  };
  for (const Case& c : cases) {
    EvImage img;
    ASSERT_TRUE(LoadBytes(&img, "x.tga", c.file)) << c.what;
    EXPECT_EQ(img.m_bHasAlpha, c.alpha ? 1 : 0) << c.what;
    EXPECT_EQ(img.m_nFileType, EVIMAGE_FILE_TGA);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        int i = (c.topDown ? y : 1 - y) * 2 + x;
        EXPECT_EQ(Px(img, x, y), Rgba(20 + i, 10 + i, i, c.alpha ? 40 + i : 255)) << c.what << " " << x << "," << y;
      }
  }
}

TEST_F(CodecTest, RunLengthTgaRepeatsRunsAndCopiesLiteralPackets) {
  // 24 bits, 4 x 1: packet 0x83 and one pixel gives four copies.
  EvImage run;
  ASSERT_TRUE(LoadBytes(&run, "r.tga", TgaFile(10, 4, 1, 24, 0x20, {0x83, 3, 2, 1})));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(run, x, 0), Rgba(1, 2, 3, 255));
  // 32 bits, 3 x 2 bottom-up: a literal packet of 2, then a run of 4.
  EvImage mixed;
  ASSERT_TRUE(LoadBytes(&mixed, "m.tga",
                        TgaFile(10, 3, 2, 32, 0x08, {0x01, 1, 2, 3, 4, 5, 6, 7, 8, 0x83, 9, 10, 11, 12})));
  // File row 0 (bottom) holds pixels 0-2: lit 0, lit 1, run; the top row is all run.
  EXPECT_EQ(Px(mixed, 0, 1), Rgba(3, 2, 1, 4));
  EXPECT_EQ(Px(mixed, 1, 1), Rgba(7, 6, 5, 8));
  EXPECT_EQ(Px(mixed, 2, 1), Rgba(11, 10, 9, 12));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(mixed, x, 0), Rgba(11, 10, 9, 12));
}

TEST_F(CodecTest, ATgaColourMapIsPassedOver) {
  // Colour map type 1 with 2 entries of 24 bits before a true-colour pixel.
  Bytes file = {0, 1, 2, 0, 0, 2, 0, 24, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0x20};
  file.insert(file.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 7, 8, 9});
  EvImage img;
  ASSERT_TRUE(LoadBytes(&img, "cm.tga", file));
  EXPECT_EQ(Px(img, 0, 0), Rgba(9, 8, 7, 255));
}

Bytes IdPastTheEnd() {
  Bytes f = TgaFile(2, 2, 2, 24, 0x20, Bytes(12, 1));
  f[0] = 200;
  return f;
}

TEST_F(CodecTest, TgaFilesThatAreRefusedOrLieFailWithALogLine) {
  Bytes px(12, 1);
  struct Case {
    const char* what;
    Bytes file;
    const char* log;
  } cases[] = {
      {"right-to-left", TgaFile(2, 2, 2, 24, 0x10, px), "are not read"},
      {"16 bits", TgaFile(2, 2, 2, 16, 0x20, px), "are not read"},
      {"zero width", TgaFile(2, 0, 2, 24, 0x20, px), "are not read"},
      {"unknown type", TgaFile(7, 2, 2, 24, 0x20, px), "are not read"},
      {"colour-mapped", TgaFile(1, 2, 2, 24, 0x20, px), "image type 1"},
      {"run-length colour-mapped", TgaFile(9, 2, 2, 24, 0x20, px), "image type 9"},
      {"cut header", Bytes(10, 0), "header is cut short"},
      {"pixels cut short", TgaFile(2, 2, 2, 24, 0x20, Bytes(11, 1)), "cut short"},
      {"ID field past the end", IdPastTheEnd(), "ID field or colour map is cut short"},
      {"run past the image", TgaFile(10, 2, 1, 24, 0x20, {0x82, 1, 2, 3}), "goes past the image"},
      {"literal past the image", TgaFile(10, 2, 1, 24, 0x20, {0x05, 1, 2, 3}), "goes past the image"},
      {"run-length cut short", TgaFile(10, 4, 1, 24, 0x20, {0x81, 1, 2, 3}), "cut short"},
      {"run pixel cut short", TgaFile(10, 4, 1, 24, 0x20, {0x83, 1}), "cut short"},
  };
  for (const Case& c : cases) {
    GraphLog().clear();
    EvImage img;
    EXPECT_FALSE(LoadBytes(&img, "bad.tga", c.file)) << c.what;
    EXPECT_EQ(img.m_pPixels, nullptr) << c.what;
    EXPECT_TRUE(GraphLogged(c.log)) << c.what;
  }
}

TEST_F(CodecTest, ReadersRefuseNullArgumentsAndStreamsOpenForWriting) {
  EvImage img;
  Bytes some(64, 0);
  ev_base::EvMemoryArchive reading(some.data(), int(some.size()));
  ev_base::EvMemoryArchive writing;
  ASSERT_TRUE(writing.BeginWrite(64));
  typedef bool (*Reader)(ev_base::EvArchive*, EvImage*);
  Reader readers[] = {EvImageCodec_ReadDds, EvImageCodec_ReadBmp, EvImageCodec_ReadTga, EvImageCodec_ReadJpeg};
  for (Reader r : readers) {
    EXPECT_FALSE(r(nullptr, &img));
    EXPECT_FALSE(r(&reading, nullptr));
    EXPECT_FALSE(r(&writing, &img));
  }
  EXPECT_EQ(writing.GetSize(), 0);  // nothing was written into it
  EXPECT_TRUE(GraphLogged("not open for reading"));
}

TEST_F(CodecTest, FileFormsOpenThroughTheFileSystemAndReportAMissingFile) {
  EvImage img;
  ASSERT_TRUE(img.Create(2, 4, false));
  img.m_pPixels[0] = 77;
  ASSERT_TRUE(EvImageCodec_WriteBmp(Path("w.bmp").c_str(), &img));
  EvImage back;
  ASSERT_TRUE(EvImageCodec_ReadBmp(Path("w.bmp").c_str(), &back));
  // Row 0 was written as the bottom row; the reader puts the top row first.
  EXPECT_EQ(Px(back, 0, 3), Rgba(77, 0, 0, 255));
  EXPECT_FALSE(EvImageCodec_ReadTga(Path("missing.tga").c_str(), &back));
  EXPECT_TRUE(GraphLogged("cannot open"));
}

}  // namespace
