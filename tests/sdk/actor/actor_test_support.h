// Shared by the actor engine's tests: the base started with the actor
// engine, root-log lines kept, a scratch directory to put files in, and small
// actors built in memory and turned into file bytes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_base.h"
#include "base/data/ev_archive.h"
#include "base/data/ev_ini.h"
#include "sdk/base/base_test_support.h"

namespace actortest {

typedef std::vector<uint8_t> Bytes;

// The bytes of an actor object file (class reference and body) in the layout
// of the given version.
inline Bytes ActorFileBytes(EV_Actor& actor, uint32_t version = EV_Actor::VERSION_101) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(1024);
  ar.WriteClass(actor.GetClassType());
  EXPECT_TRUE(actor.Write(ar, version));
  return Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  evtest::WriteFileBytes(path.c_str(), std::string(bytes.begin(), bytes.end()));
}

inline Bytes ReadBytes(const std::string& path) {
  const std::string s = evtest::ReadFileBytes(path.c_str());
  return Bytes(s.begin(), s.end());
}

// A translation matrix with a turn about Z (radians), rows as stored.
inline EvMatrix43 Turned(float angle, float x, float y, float z) {
  EvMatrix43 m;
  const float c = std::cos(angle), s = std::sin(angle);
  m.row[0].Set(c, s, 0);
  m.row[1].Set(-s, c, 0);
  m.row[2].Set(0, 0, 1);
  m.row[3].Set(x, y, z);
  return m;
}

inline EvMatrix43 Moved(float x, float y, float z) { return Turned(0.0f, x, y, z); }

inline SBone MakeBone(const char* name, const char* parent, const std::vector<EvMatrix43>& frames) {
  SBone bone;
  bone.m_name = name;
  bone.m_parentName = parent;
  bone.m_animated = frames.empty() ? 0 : SBone::ANIMATED;
  bone.m_frames = frames;
  return bone;
}

// Frame f of a bone that moves f units along x (and 10 up for the child).
inline std::vector<EvMatrix43> Walk(int frames, float up) {
  std::vector<EvMatrix43> out;
  for (int f = 0; f < frames; ++f) out.push_back(Moved(static_cast<float>(f), 0, up));
  return out;
}

// A root, a child "body" and its child "hand", frameCount frames, one box per
// frame (half 20 + f), and a pose "all" over the whole timeline.
inline void FillSimpleActor(EV_Actor& actor, int frameCount) {
  actor.m_frameCount = frameCount;
  actor.m_bones.push_back(MakeBone("root", "NULL", {}));
  actor.m_bones.push_back(MakeBone("body", "root", Walk(frameCount, 0.0f)));
  actor.m_bones.push_back(MakeBone("hand", "body", Walk(frameCount, 10.0f)));
  for (int f = 0; f < frameCount; ++f)
    actor.m_frameBoxes.push_back({EvVector3(20.0f + f, 20, 30), EvVector3(0, 0, 30)});
  SPose all;
  all.m_name = "all";
  all.m_first = 0;
  all.m_last = frameCount - 1;
  actor.m_poses.Set("all", all);
  actor.Build();
}

inline bool Near(const EvMatrix43& a, const EvMatrix43& b, float eps = 1e-4f) {
  for (int i = 0; i < 12; ++i)
    if (std::fabs(a.Ptr()[i] - b.Ptr()[i]) > eps) return false;
  return true;
}

inline std::string Show(const EvMatrix43& m) {
  char text[256];
  std::snprintf(text, sizeof text, "[%g %g %g | %g %g %g | %g %g %g | %g %g %g]", m.row[0].x,
                m.row[0].y, m.row[0].z, m.row[1].x, m.row[1].y, m.row[1].z, m.row[2].x, m.row[2].y,
                m.row[2].z, m.row[3].x, m.row[3].y, m.row[3].z);
  return text;
}

// An owned definition of one frame with a lone root bone and one box of the
// given half size about the origin; the caller adds skins and owns it.
inline EV_Actor* NewStillActor(const EvVector3& half) {
  EV_Actor* def = new EV_Actor();
  def->m_kind = EV_OBJKIND_OWNED;
  def->m_frameCount = 1;
  SBone root;
  root.m_name = "root";
  root.m_parentName = "NULL";
  def->m_bones = {root};
  def->m_frameBoxes.push_back({half, EvVector3(0, 0, 0)});
  return def;
}

// Builds the definition and makes an instance of it on the device, with
// vertex colours when given, its matrices brought up to date.
inline EV_ActorInstance* InstanceOf(EvEngineActor* engine, EV_Actor* def, ev_graph::EvgDevice* device,
                                    const std::vector<uint32_t>* colours) {
  def->Build();
  EV_ActorInstance* inst = static_cast<EV_ActorInstance*>(engine->CreateInstanceFromData(EV_DATA_ACTOR, def));
  EXPECT_TRUE(inst->Create(device, colours));
  inst->UpdateMatrices();
  return inst;
}

// The base started with nothing but its own engines, plus a started actor
// engine of our own; every root-log message is kept in m_lines. Tests run in
// a scratch directory that the base's plain file system reads from.
class ActorEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scratch.Enter("/tmp/ev_actor_test_XXXXXX");
    ASSERT_TRUE(evBaseInit("+[base.engine]\n[base]\n", nullptr, nullptr)) << evBaseError;
    EvGetBase()->GetRootLog()->AddOutput(
        ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&m_lines)));
    m_engine = new EvEngineActor();
    ev_base::EvIni ini;
    ASSERT_TRUE(m_engine->Init(ini));
    m_lines.clear();
  }
  void TearDown() override {
    if (m_engine) {
      m_engine->Shutdown();
      delete m_engine;
    }
    evBaseExit();
    m_scratch.Leave();
  }

  int CountLines(const std::string& text) const {
    int n = 0;
    for (const std::string& line : m_lines)
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }
  std::string AllLines() const {
    std::string all;
    for (const std::string& line : m_lines) all += line;
    return all;
  }

  EV_ActorInstance* CreateActor(const char* name) {
    return static_cast<EV_ActorInstance*>(m_engine->CreateInstance(EV_DATA_ACTOR, name));
  }

  EvEngineActor* m_engine = nullptr;
  std::vector<std::string> m_lines;
  evtest::ScratchDir m_scratch;
};

}  // namespace actortest
