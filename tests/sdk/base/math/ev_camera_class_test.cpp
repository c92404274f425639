// The cameras as registered classes: made by name, related by kinship, and
// the other records of the base runtime beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../ev_event_test_support.h"
#include "base/data/ev_archive.h"
#include "base/math/ev_camera.h"
#include "base/core/ev_engine.h"
#include "base/math/ev_math.h"

using ev_base::EvCamera;
using ev_base::EvCamera3DMax;
using ev_base::EvCameraEditor;
using ev_base::EvCameraFPS;
using ev_base::EvCameraGame;
using ev_base::EvObject;

namespace ev_camera_class_test {
namespace {

class CameraClassTest : public evtest::EventFixture {};

struct RecordCase {
  const char* name;
  EvClassType* record;
  const char* base;
  int32_t size;
};

// The records are named here, so the test program has them whatever else it links.
const RecordCase kCameras[] = {
    {"EvCamera", &EvCamera::ms_classType, "EvObject", static_cast<int32_t>(sizeof(EvCamera))},
    {"EvCameraFPS", &EvCameraFPS::ms_classType, "EvCamera", static_cast<int32_t>(sizeof(EvCameraFPS))},
    {"EvCameraEditor", &EvCameraEditor::ms_classType, "EvCamera", static_cast<int32_t>(sizeof(EvCameraEditor))},
    {"EvCamera3DMax", &EvCamera3DMax::ms_classType, "EvCamera", static_cast<int32_t>(sizeof(EvCamera3DMax))},
    {"EvCameraGame", &EvCameraGame::ms_classType, "EvCamera", static_cast<int32_t>(sizeof(EvCameraGame))},
};

TEST_F(CameraClassTest, RecordsCarryTheirNamesBasesAndSizes) {
  for (const RecordCase& c : kCameras) {
    EvClassType* type = EvClassType::FindByName(c.name);
    ASSERT_EQ(type, c.record) << c.name;
    EXPECT_STREQ(type->GetName(), c.name);
    EXPECT_EQ(type->GetClassTypeID(), 0) << c.name;
    ASSERT_NE(type->GetBase(), nullptr) << c.name;
    EXPECT_STREQ(type->GetBase()->GetName(), c.base) << c.name;
    EXPECT_EQ(type->GetObjectSize(), c.size) << c.name;
    EXPECT_EQ(type->GetDeclaredHandlers(), nullptr) << c.name;
    // No handlers of their own: the object root's, shared.
    EXPECT_EQ(type->GetHandlerTable(), EvObject::ms_classType.GetHandlerTable()) << c.name;
  }
  EvClassType* engine = EvClassType::FindByName("EvEngine");
  ASSERT_EQ(engine, &ev_base::EvEngine::ms_classType);
  EXPECT_EQ(engine->GetBase(), &EvObject::ms_classType);
  EXPECT_EQ(engine->GetClassTypeID(), 0);
  EXPECT_EQ(EvObject::ms_classType.GetBase(), nullptr);
}

TEST_F(CameraClassTest, CreatedByNameWithTheirClassesInitialValues) {
  int live = EvObject::GetLiveCount();
  for (const RecordCase& c : kCameras) {
    EvObject* object = EvClassType::CreateInstanceByName(c.name);
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_EQ(object->GetClassType(), c.record) << c.name;
    EXPECT_TRUE(object->IsKindOf(&EvCamera::ms_classType)) << c.name;
    EXPECT_TRUE(object->IsKindOf(&EvObject::ms_classType)) << c.name;
    EvCamera* camera = dynamic_cast<EvCamera*>(object);
    ASSERT_NE(camera, nullptr) << c.name;
    EXPECT_FALSE(camera->m_bOrtho);
    EXPECT_EQ(camera->m_fFar, 0.0f);
    EXPECT_EQ(camera->m_matView.m[0], 1.0f);
    EXPECT_EQ(camera->m_matView.m[12], 0.0f);
    EXPECT_EQ(EvObject::GetLiveCount(), live + 1) << c.name;
    delete object;
  }
  EXPECT_EQ(EvObject::GetLiveCount(), live);
  EXPECT_TRUE(m_lines.empty()) << AllLines();

  const float sixty = 60.0f * EV_DEG2RAD;
  EvObject* object = EvClassType::CreateInstanceByName("EvCameraGame");
  EvCameraGame* game = dynamic_cast<EvCameraGame*>(object);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->m_fDistance, 200.0f);
  EXPECT_EQ(game->m_fHeight, 30.0f);
  EXPECT_EQ(game->GetPitch(), sixty);
  EXPECT_EQ(game->GetYaw(), 0.0f);
  delete object;
  object = EvClassType::CreateInstanceByName("EvCamera3DMax");
  EvCamera3DMax* max = dynamic_cast<EvCamera3DMax*>(object);
  ASSERT_NE(max, nullptr);
  EXPECT_EQ(max->GetPitch(), sixty);
  EXPECT_EQ(max->GetRoll(), 0.0f);
  delete object;
  object = EvClassType::CreateInstanceByName("EvCameraFPS");
  EvCameraFPS* fps = dynamic_cast<EvCameraFPS*>(object);
  ASSERT_NE(fps, nullptr);
  EXPECT_EQ(fps->GetPitch(), 0.0f);
  delete object;
}

TEST_F(CameraClassTest, KinshipFollowsTheClassTree) {
  EvCameraGame game;
  EvCameraFPS fps;
  EvCamera plain;
  struct Case {
    const EvObject* object;
    const EvClassType* type;
    bool kind;
  } cases[] = {
      {&game, &EvCameraGame::ms_classType, true},
      {&game, &EvCamera::ms_classType, true},
      {&game, &EvObject::ms_classType, true},
      {&game, &EvCameraFPS::ms_classType, false},
      {&game, &ev_base::EvEngine::ms_classType, false},
      {&fps, &EvCameraEditor::ms_classType, false},
      {&fps, &EvCamera::ms_classType, true},
      {&plain, &EvCamera::ms_classType, true},
      {&plain, &EvCameraGame::ms_classType, false},
      {&plain, &EvCamera3DMax::ms_classType, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.object->IsKindOf(c.type), c.kind) << c.object->GetClassType()->GetName() << " / " << c.type->GetName();
  // Four rigs below the camera, nothing below the rigs.
  EXPECT_EQ(EvCamera::ms_classType.GetLastIndex() - EvCamera::ms_classType.GetIndex(), 4);
  EXPECT_EQ(EvCameraGame::ms_classType.GetLastIndex(), EvCameraGame::ms_classType.GetIndex());
  EXPECT_TRUE(EvCameraEditor::ms_classType.IsDerivedFrom(&EvCamera::ms_classType));
  EXPECT_FALSE(EvCamera::ms_classType.IsDerivedFrom(&EvCameraEditor::ms_classType));
}

TEST_F(CameraClassTest, AbstractRecordsGiveNothing) {
  int live = EvObject::GetLiveCount();
  EXPECT_EQ(EvClassType::CreateInstanceByName("EvEngine"), nullptr);
  EXPECT_EQ(m_lines, (std::vector<std::string>{"Cannot instanciate abstract class EvEngine."})) << AllLines();
  m_lines.clear();
  EXPECT_EQ(EvClassType::CreateInstanceByName("EvObject"), nullptr);
  EXPECT_EQ(m_lines,
            (std::vector<std::string>{"EvClassType: Trying to create object which is not EV_OBJECT_DECLARE: EvObject.\n"}))
      << AllLines();
  m_lines.clear();
  EXPECT_EQ(EvClassType::CreateInstanceByName("EvCameraOrbit"), nullptr);
  EXPECT_TRUE(m_lines.empty()) << AllLines();
  EXPECT_EQ(EvObject::GetLiveCount(), live);
}

TEST_F(CameraClassTest, ACameraAnswersRemoveLikeEveryObject) {
  int live = EvObject::GetLiveCount();
  EvObject* camera = EvClassType::CreateInstanceByName("EvCameraEditor");
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->ProcessEvent0(&g_evRemove));
  EXPECT_EQ(EvObject::GetLiveCount(), live + 1);
  EvEvent::ServiceEvents();
  EXPECT_EQ(EvObject::GetLiveCount(), live);
}

TEST_F(CameraClassTest, ACameraHasNoStoredForm) {
  EvCameraGame game;
  ev_base::EvMemoryArchive out;
  out.BeginWrite(16);
  EXPECT_FALSE(out.WriteObject(&game, true));
  EXPECT_EQ(m_lines, (std::vector<std::string>{"ERROR: 写入Object [EvCameraGame]失败.\n"})) << AllLines();
}

}  // namespace

}  // namespace ev_camera_class_test
