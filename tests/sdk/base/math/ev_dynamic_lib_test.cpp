#include <gtest/gtest.h>

#include <cmath>

#include "base/math/ev_dynamic_lib.h"
#include "math_test_util.h"

namespace {

using ev_base::EvDynamicLib;

// The C maths library is on every system: a real module with known exports.
const char* kLibrary = "libm.so.6";

TEST(DynamicLib, LoadsLooksUpAndFrees) {
  EvDynamicLib lib;
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_EQ(lib.GetPath(), "");
  ASSERT_TRUE(lib.Load(kLibrary));
  EXPECT_EQ(lib.GetPath(), kLibrary);
  auto cosine = reinterpret_cast<double (*)(double)>(lib.GetProc("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.5), std::cos(0.5));
  lib.Free();
}

TEST(DynamicLib, FailuresAreLoggedAndReturned) {
  mtest::LogCapture capture;
  EvDynamicLib lib;
  ASSERT_TRUE(lib.Load(kLibrary));
  EXPECT_EQ(lib.GetProc("EvNoSuchExport"), nullptr);
  // A failed load after a good one: the module is gone, the path stays.
  EXPECT_FALSE(lib.Load("ev_no_such_library.dll"));
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_EQ(lib.GetPath(), kLibrary);
  EXPECT_EQ(lib.GetProc("cos"), nullptr);
  const auto& texts = mtest::LogCapture::Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].second, "DynamicLib [libm.so.6] 中未找到创建函数 [EvNoSuchExport]。\n");
  EXPECT_EQ(texts[0].first, EV_MATH_LOG_ERROR);
  EXPECT_EQ(texts[1].second, "载入DynamicLib [ev_no_such_library.dll] 失败。\n");
  EXPECT_EQ(texts[2].second, "DynamicLib [libm.so.6] 中未找到创建函数 [cos]。\n");
  // Freeing with nothing loaded is a failed call and nothing more.
  lib.Free();
  EvDynamicLib empty;
  empty.Free();
  EXPECT_FALSE(empty.Load(nullptr));
}

}  // namespace
