// The sample picture tool's painting statements, run as the build runs
// them: each paints its own pixels and nothing else, over what the
// statements before it painted; one that leaves the picture, comes before
// any picture of its file or has a field missing stops the tool with the
// line named.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "graph/evg_image.h"
#include "sdk/base/base_test_support.h"

namespace image_build_test {

namespace {

class ImageBuildToolTest : public ::testing::Test {
 protected:
  void SetUp() override { m_scratch.Enter("/tmp/ev_image_build_XXXXXX"); }
  void TearDown() override { m_scratch.Leave(); }

  // Runs the tool on the description into the scratch folder; its exit
  // status, stderr in m_errors.
  int Run(const std::string& description) {
    evtest::WriteFileBytes("in.txt", description);
    const std::string command = std::string(IMAGE_BUILD) + " . in.txt 2>errors.txt >/dev/null";
    const int status = std::system(command.c_str());
    m_errors = evtest::ReadFileBytes("errors.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string m_errors;
  evtest::ScratchDir m_scratch;
};

TEST_F(ImageBuildToolTest, ADiscPaintsThePixelsWithinItsRadiusOverTheFillBeforeIt) {
  ASSERT_EQ(Run("picture face.tga 16 16 clear\nfill 0 0 15 15 10 20 30\ndisc 7 8 3 200 100 50\n"), 0) << m_errors;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  EvImage image;
  ASSERT_TRUE(image.LoadFromFile("face.tga"));
  ASSERT_EQ(image.m_nWidth, 16);
  ASSERT_EQ(image.m_nHeight, 16);
  // The reader gives the top row first, as the description counts rows.
  int inside = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = image.GetPixels() + (size_t(y) * 16 + x) * 4;
      const bool in = (x - 7) * (x - 7) + (y - 8) * (y - 8) <= 9;
      inside += in;
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(p[0], in ? 200 : 10);
      EXPECT_EQ(p[1], in ? 100 : 20);
      EXPECT_EQ(p[2], in ? 50 : 30);
      EXPECT_EQ(p[3], 255);
    }
  EXPECT_EQ(inside, 29);
  evBaseExit();
}

// A fill with an alpha paints its pixels with it: a panel cleared through
// to what lies under it, a frame left round the hole.
TEST_F(ImageBuildToolTest, AFillWithAnAlphaPaintsItsPixelsThatSeeThrough) {
  ASSERT_EQ(Run("picture h.tga 16 16 panel 30 36 48\nfill 2 2 13 13 0 0 0 0\nfill 4 4 11 11 255 255 255 96\n"), 0)
      << m_errors;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  EvImage image;
  ASSERT_TRUE(image.LoadFromFile("h.tga"));
  ASSERT_EQ(image.m_nWidth, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = image.GetPixels() + (size_t(y) * 16 + x) * 4;
      const bool hole = x >= 2 && x <= 13 && y >= 2 && y <= 13, inner = x >= 4 && x <= 11 && y >= 4 && y <= 11;
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(p[3], inner ? 96 : hole ? 0 : 255);
      if (inner) {
        EXPECT_EQ(p[0], 255);
      }
    }
  evBaseExit();
}

// A text statement draws its characters in the colour given, their coverage
// as the alpha, centred in its rectangle and nowhere else.
TEST_F(ImageBuildToolTest, TextDrawsItsGlyphsInItsColourWithinItsRectangleOnly) {
  ASSERT_EQ(Run("picture t.tga 48 32 clear\ntext 16 8 31 23 200 100 50 \xE4\xB8\xAD\n"), 0) << m_errors;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  EvImage image;
  ASSERT_TRUE(image.LoadFromFile("t.tga"));
  ASSERT_EQ(image.m_nWidth, 48);
  int covered = 0, leftHalf = 0, rightHalf = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) {
      const uint8_t* p = image.GetPixels() + (size_t(y) * 48 + x) * 4;
      const bool inside = x >= 16 && x <= 31 && y >= 8 && y <= 23;
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      if (!inside) {
        EXPECT_EQ(p[3], 0);
        continue;
      }
      if (p[3] == 0) continue;
      EXPECT_EQ(p[0], 200);
      EXPECT_EQ(p[1], 100);
      EXPECT_EQ(p[2], 50);
      if (p[3] >= 128) {
        ++covered;
        (x < 24 ? leftHalf : rightHalf) += 1;
      }
    }
  // The character (a box with a stroke through it) fills part of its cell,
  // on both sides of its middle.
  EXPECT_GT(covered, 20);
  EXPECT_LT(covered, 16 * 16 / 2);
  EXPECT_GT(leftHalf, 5);
  EXPECT_GT(rightHalf, 5);
  evBaseExit();
}

// The emblem statements: a line paints the pixels whose centres lie within
// half its width of the segment, a ring those between its two radii, a
// polygon those inside its edges, and an outline the clear pixels that touch
// a painted one; each leaves every other pixel as it was.
TEST_F(ImageBuildToolTest, LinesRingsPolygonsAndOutlinesPaintTheirPixelsOnly) {
  ASSERT_EQ(Run("picture l.tga 16 16 clear\nline 2 3 12 3 3 200 0 0\n"
                "picture r.tga 16 16 clear\nring 8 8 6 2 0 200 0\n"
                "picture p.tga 16 16 clear\npoly 0 0 200 2 2 13 2 2 13\n"
                "picture o.tga 16 16 clear\nfill 6 6 8 8 255 255 255\noutline 0 0 15 15 10 20 30\n"),
            0)
      << m_errors;
  ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
  struct Case {
    const char* file;
    int channel;  // the colour's lit channel
    bool (*in)(double x, double y);
  };
  const Case cases[] = {
      {"l.tga", 0,
       [](double x, double y) {
         const double dx = x < 2 ? 2 - x : x > 12 ? x - 12 : 0, dy = y - 3;
         return dx * dx + dy * dy <= 1.5 * 1.5;
       }},
      {"r.tga", 1,
       [](double x, double y) {
         const double d = std::sqrt((x - 8) * (x - 8) + (y - 8) * (y - 8));
         return d <= 6 && d >= 4;
       }},
      {"p.tga", 2, [](double x, double y) { return x >= 2 && y >= 2 && x + y <= 15; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EvImage image;
    ASSERT_TRUE(image.LoadFromFile(c.file));
    int inside = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint8_t* p = image.GetPixels() + (size_t(y) * 16 + x) * 4;
        // The pixel centre's distance decides; centres lie on whole pixels.
        const bool in = c.in(x, y);
        inside += in;
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(p[3], in ? 255 : 0);
        EXPECT_EQ(p[c.channel], in ? 200 : 0);
      }
    EXPECT_GT(inside, 10);
  }
  EvImage outline;
  ASSERT_TRUE(outline.LoadFromFile("o.tga"));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = outline.GetPixels() + (size_t(y) * 16 + x) * 4;
      const bool white = x >= 6 && x <= 8 && y >= 6 && y <= 8;
      const bool ring = !white && x >= 5 && x <= 9 && y >= 5 && y <= 9;
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(p[3], white || ring ? 255 : 0);
      EXPECT_EQ(p[0], white ? 255 : ring ? 10 : 0);
      EXPECT_EQ(p[2], white ? 255 : ring ? 30 : 0);
    }
  evBaseExit();
}

TEST_F(ImageBuildToolTest, ABadDiscStopsTheToolWithItsLine) {
  const struct {
    const char* description;
    const char* why;
  } cases[] = {
      {"picture a.tga 16 16 clear\ndisc 2 8 3 1 2 3\n", "in.txt:2: the disc lies outside the picture"},
      {"picture a.tga 16 16 clear\ndisc 8 8 8 1 2 3\n", "in.txt:2: the disc lies outside the picture"},
      {"picture a.tga 16 16 clear\ndisc 8 8 0 1 2 3\n", "in.txt:2: the disc lies outside the picture"},
      {"picture a.tga 16 16 clear\n\ndisc 8 8 3 1 2\n", "in.txt:3: expected 'disc X Y RADIUS R G B'"},
      {"disc 8 8 3 1 2 3\n", "in.txt:1: disc needs a picture before it"},
      {"# the patterns the tool makes by itself are not this file's\nfill 0 0 3 3 1 2 3\n",
       "in.txt:2: fill needs a picture before it"},
      {"picture a.tga 16 16 clear\nfill 0 0 3 3 1 2 3 4 5\n", "in.txt:2: expected 'fill LEFT TOP RIGHT BOTTOM R G B [A]'"},
      {"picture a.tga 16 16 clear\ntext 0 0 15 15 1 2 3\n", "in.txt:2: expected 'text LEFT TOP RIGHT BOTTOM R G B TEXT'"},
      {"picture a.tga 16 16 clear\ntext 0 0 16 15 1 2 3 A\n", "in.txt:2: the rectangle lies outside the picture"},
      {"picture a.tga 16 16 clear\ntext 0 0 2 15 1 2 3 A\n", "in.txt:2: the rectangle lies outside the picture"},
      {"picture a.tga 16 16 clear\ntext 0 0 15 15 1 2 3 \xE4\xB8\n", "in.txt:2: the text is no UTF-8"},
      {"picture a.tga 16 16 clear\ntext 0 0 15 15 1 2 3 \xFF" "A\n", "in.txt:2: the text is no UTF-8"},
      {"text 0 0 15 15 1 2 3 A\n", "in.txt:1: text needs a picture before it"},
      {"picture a.tga 16 16 clear\nline 0 0 15 15 2 1 2\n", "in.txt:2: expected 'line X1 Y1 X2 Y2 WIDTH R G B'"},
      {"picture a.tga 16 16 clear\nline 0 0 16 15 2 1 2 3\n", "in.txt:2: the line lies outside the picture"},
      {"picture a.tga 16 16 clear\nline 0 0 15 15 0 1 2 3\n", "in.txt:2: the line lies outside the picture"},
      {"line 0 0 5 5 2 1 2 3\n", "in.txt:1: line needs a picture before it"},
      {"picture a.tga 16 16 clear\nring 8 8 9 2 1 2 3\n", "in.txt:2: the ring lies outside the picture"},
      {"picture a.tga 16 16 clear\nring 8 8 5 6 1 2 3\n", "in.txt:2: the ring lies outside the picture"},
      {"picture a.tga 16 16 clear\nring 8 8 5 1 2 3\n", "in.txt:2: expected 'ring X Y RADIUS WIDTH R G B'"},
      {"picture a.tga 16 16 clear\npoly 1 2 3 0 0 5 5\n", "in.txt:2: expected 'poly R G B X1 Y1 X2 Y2 X3 Y3 ...'"},
      {"picture a.tga 16 16 clear\npoly 1 2 3 0 0 5 5 9\n", "in.txt:2: expected 'poly R G B X1 Y1 X2 Y2 X3 Y3 ...'"},
      {"picture a.tga 16 16 clear\npoly 1 2 3 0 0 5 5 16 0\n", "in.txt:2: the polygon lies outside the picture"},
      {"picture a.tga 16 16 clear\noutline 0 0 16 15 1 2 3\n", "in.txt:2: the rectangle lies outside the picture"},
      {"outline 0 0 5 5 1 2 3\n", "in.txt:1: outline needs a picture before it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(Run(c.description), 1);
    EXPECT_NE(m_errors.find(c.why), std::string::npos) << m_errors;
  }
}

}  // namespace

}  // namespace image_build_test
