// libGL and libEGL are opened with the first GL device: the tables hold
// exactly the functions a linked call of those names would reach, a process
// on the recording back end never maps them, and without either library the
// GL back end is refused with the reason in its one line, as often as asked.
#include "evplat/d3d8/d3d8_gl_libs.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "d3d8_test_util.h"
#include "support/lib_table_check.h"

namespace d3d8_gl_libs_test {

using d3d8test::CaptureLog;
using d3d8test::LogLines;
using libtest::Mapped;
using libtest::TableRow;

// Sets EVPLAT_D3D8 for the test and gives the earlier value back.
class BackEndChoice {
 public:
  explicit BackEndChoice(const char* kind) {
    const char* old = getenv("EVPLAT_D3D8");
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv("EVPLAT_D3D8", kind, 1);
  }
  ~BackEndChoice() {
    if (m_had)
      setenv("EVPLAT_D3D8", m_old.c_str(), 1);
    else
      unsetenv("EVPLAT_D3D8");
  }

 private:
  bool m_had = false;
  std::string m_old;
};

TEST(GlLibsTest, TheTablesHoldTheFunctionOfEachNameFromItsOwnLibrary) {
  std::string why;
  ASSERT_TRUE(evd3d::LoadGl11(&why)) << why;
  ASSERT_TRUE(evd3d::LoadEgl(&why)) << why;
  std::vector<TableRow> rows;
#define EV_GL_ROW(name) rows.push_back({#name, reinterpret_cast<void*>(evd3d::g_gl11.name), "libGL.so"});
  EVD3D_GL11_FUNCTIONS(EV_GL_ROW)
#undef EV_GL_ROW
#define EV_EGL_ROW(name) rows.push_back({#name, reinterpret_cast<void*>(evd3d::g_egl.name), "libEGL.so"});
  EVD3D_EGL_FUNCTIONS(EV_EGL_ROW)
#undef EV_EGL_ROW
  EXPECT_EQ(rows.size(), 37u + 6u);
  EXPECT_EQ(sizeof(evd3d::Gl11Lib), 37 * sizeof(void*));
  libtest::ExpectRowsAreTheirLibrarysSymbols(rows);
}

TEST(GlLibsTest, TheRecordingBackEndMapsNoGlLibrary) {
  if (evd3d::Gl11Loader().LoadCount() || evd3d::EglLoader().LoadCount())
    GTEST_SKIP() << "an earlier test of this process loaded them";
  const char* const libs[] = {"libGL.so.1", "libEGL.so.1", "libGLdispatch.so.0", "libX11.so.6"};
  for (const char* lib : libs) EXPECT_FALSE(Mapped(lib)) << lib;
  BackEndChoice record("record");
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS pp = d3d8test::Windowed(32, 32);
  IDirect3DDevice8* dev = nullptr;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                              &dev),
            D3D_OK);
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(dev->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
  for (const char* lib : libs) EXPECT_FALSE(Mapped(lib)) << lib;
  EXPECT_EQ(evd3d::Gl11Loader().LoadCount(), 0);
  EXPECT_EQ(evd3d::EglLoader().LoadCount(), 0);
}

TEST(GlLibsTest, WithoutLibGlOrLibEglTheGlBackEndIsRefusedWithTheReason) {
  const struct {
    evplat::LibLoader& (*loader)();
    const char* soname;
    const char* line;
  } cases[] = {
      {evd3d::Gl11Loader, "libev_no_such_gl.so.1",
       "Direct3DCreate8 failed: libev_no_such_gl.so.1: cannot open shared object file"},
      // A library that is there but is not libGL.
      {evd3d::Gl11Loader, "libc.so.6", "Direct3DCreate8 failed: libc.so.6 has no glBindTexture"},
      {evd3d::EglLoader, "libev_no_such_egl.so.1",
       "Direct3DCreate8 failed: libev_no_such_egl.so.1: cannot open shared object file"},
  };
  BackEndChoice gl("gl");
  for (const auto& c : cases) {
    c.loader().UseForTest(c.soname);
    const int loads = c.loader().LoadCount();
    for (int call = 0; call < 2; ++call) {
      LogLines().clear();
      EvD3D8SetLogHook(CaptureLog);
      EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr) << c.soname;
      EvD3D8SetLogHook(nullptr);
      ASSERT_EQ(LogLines().size(), 1u) << c.soname;
      EXPECT_EQ(LogLines()[0].find(c.line), 0u) << LogLines()[0];
    }
    EXPECT_EQ(c.loader().LoadCount(), loads + 1) << c.soname << ": the failure is remembered";
    c.loader().UseForTest(nullptr);
  }
}

}  // namespace d3d8_gl_libs_test
