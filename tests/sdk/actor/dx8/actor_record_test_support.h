// What the actor tests on the record back end share: a folder of their own
// under /tmp for the files the device or the engine reads, and the drawing
// run inside a scene with the call log emptied first, so that the log holds
// only what the drawing issued.
#pragma once

#include <evplat/d3d8/d3d8_record.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dx8_test_support.h"

namespace actordx8 {

class ActorRecordTest : public dx8test::Dx8Test {
 protected:
  // m_dir becomes "<prefix><pid>", made empty; false when it cannot be.
  bool MakeDir(const char* prefix) {
    m_dir = prefix + std::to_string(getpid());
    return mkdir(m_dir.c_str(), 0700) == 0;
  }
  void RemoveDir() {
    if (std::system(("rm -rf " + m_dir).c_str()) != 0) ADD_FAILURE() << "cannot remove " << m_dir;
  }
  template <class F>
  void Draw(F f) {
    ASSERT_TRUE(Device()->BeginScene());
    EvD3D8RecordClearCalls();
    f();
    Device()->EndScene();
  }

  std::string m_dir;
};

}  // namespace actordx8
