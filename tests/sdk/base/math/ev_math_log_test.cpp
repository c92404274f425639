// Maths texts reach the "Base" log category of a started base.
#include <gtest/gtest.h>

#include "../ev_file_test_support.h"
#include "base/math/ev_math.h"

namespace {

class MathLog : public evtest::BaseLogTest {};

TEST_F(MathLog, TextsLandOnTheBaseCategoryByPriority) {
  EvMath_Print("matrix %d\n", 3);
  EvMath_LogError("singular %s\n", "matrix");
  EXPECT_TRUE(Logged("INFO matrix 3\n"));
  EXPECT_TRUE(Logged("ERRO singular matrix\n"));
}

}  // namespace
