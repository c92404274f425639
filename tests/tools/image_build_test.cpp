// The sample picture tool's disc statement, run as the build runs it: it
// paints the pixels whose centres lie within the radius of its centre and
// nothing else, over what the statements before it painted; a disc that
// leaves the picture, comes before any picture of its file or has a field
// missing stops the tool with the line named, as a fill before any picture
// does.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
      {"picture a.tga 16 16 clear\ntext 0 0 15 15 1 2 3\n", "in.txt:2: expected 'text LEFT TOP RIGHT BOTTOM R G B TEXT'"},
      {"picture a.tga 16 16 clear\ntext 0 0 16 15 1 2 3 A\n", "in.txt:2: the rectangle lies outside the picture"},
      {"picture a.tga 16 16 clear\ntext 0 0 2 15 1 2 3 A\n", "in.txt:2: the rectangle lies outside the picture"},
      {"picture a.tga 16 16 clear\ntext 0 0 15 15 1 2 3 \xE4\xB8\n", "in.txt:2: the text is no UTF-8"},
      {"picture a.tga 16 16 clear\ntext 0 0 15 15 1 2 3 \xFF" "A\n", "in.txt:2: the text is no UTF-8"},
      {"text 0 0 15 15 1 2 3 A\n", "in.txt:1: text needs a picture before it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_EQ(Run(c.description), 1);
    EXPECT_NE(m_errors.find(c.why), std::string::npos) << m_errors;
  }
}

}  // namespace

}  // namespace image_build_test
