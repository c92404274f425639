#include <gtest/gtest.h>

#include <string>

#include "base/math/ev_math.h"
#include "base/math/evm_matrix.h"
#include "math_test_util.h"

namespace {

TEST(MatrixSelfTest, RunsAndPasses) {
  mtest::InitTables();
  mtest::LogCapture capture;
  const std::string thrown = mtest::AssertText([] { EvMatrixX::SelfTest(); });
  EXPECT_EQ(thrown, "");
  std::string all;
  for (const auto& t : mtest::LogCapture::Texts()) all += t.second + "\n";
  EXPECT_TRUE(mtest::LogCapture::Texts().empty()) << all;
}

}  // namespace
