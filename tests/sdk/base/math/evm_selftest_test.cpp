#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// A reciprocal square root that is plainly off (its table shifted) makes every
// Cholesky routine return true with wrong factors, while the other solvers
// never use it: only the Cholesky checks may write, each its own line, once
// per r where it loops. The decrement check at r = 5 only drops the last row
// of the factor, which stays consistent with the reference, so it writes once.
TEST(MatrixSelfTest, AWrongRoutineWritesItsOwnLinePerCheck) {
  mtest::InitTables();
  const EvRsqrtTable saved = g_evRsqrtTable;
  for (uint32_t& e : g_evRsqrtTable.entry) e = (e + 0x200000u > 0x7F8000u ? 0x7F8000u : e + 0x200000u) & 0x7F8000u;
  mtest::LogCapture capture;
  const std::string thrown = mtest::AssertText([] { EvMatrixX::SelfTest(); });
  g_evRsqrtTable = saved;
  EXPECT_EQ(thrown, "");
  std::vector<std::string> want = {"EvMatrixX::Cholesky_Factor failed", "EvMatrixX::Cholesky_UpdateRankOne failed"};
  for (int r = 0; r < 6; ++r) want.push_back("EvMatrixX::Cholesky_UpdateRowColumn failed");
  want.push_back("EvMatrixX::Cholesky_UpdateIncrement failed");
  want.push_back("EvMatrixX::Cholesky_UpdateDecrement failed");
  want.push_back("EvMatrixX::Cholesky_Inverse failed");
  std::vector<std::string> got;
  for (const auto& t : mtest::LogCapture::Texts()) {
    EXPECT_EQ(t.first, EV_MATH_LOG_WARN) << t.second;
    got.push_back(t.second);
  }
  EXPECT_EQ(got, want);
}

}  // namespace
