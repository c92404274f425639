// The actor engine's class records, the data-object base that tells its
// instances about changes, and the actor instance's answers to those
// messages, its effects by name and its rebuild.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "actor/effect/ev_effect.h"
#include "actor/effect/ev_effect_emitter.h"
#include "actor/effect/ev_effect_inst.h"
#include "actor/effect/ev_effect_projector.h"
#include "actor/effect/ev_effect_ribbon.h"
#include "actor/effect/ev_eft_blur.h"
#include "actor/effect/ev_eft_emitter.h"
#include "actor/effect/ev_eft_projector.h"
#include "actor/effect/ev_eft_ribbon.h"
#include "actor/effect/ev_force_field.h"
#include "actor/ev_material.h"
#include "actor/ev_material_instance.h"
#include "actor/ev_skin.h"
#include "actor/ev_skin_instance.h"
#include "actor_test_support.h"

using namespace actortest;

namespace {

// ---- class records ---------------------------------------------------------------

struct ClassCase {
  EvClassType* type;
  const char* name;
  EvClassType* base;
  bool creates;
};

class ActorClassTest : public ActorEngineTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ActorClassTest, EveryClassIsKnownByNameWithIdZeroItsBaseAndItsCreator) {
  const ClassCase& c = GetParam();
  EvClassType* type = EvClassType::FindByName(c.name);
  ASSERT_EQ(type, c.type) << c.name;
  EXPECT_STREQ(type->GetName(), c.name);
  EXPECT_EQ(type->GetClassTypeID(), 0) << c.name;
  EXPECT_EQ(type->GetBase(), c.base) << c.name;
  EXPECT_GT(type->GetObjectSize(), 0);
  EXPECT_EQ(type->GetDeclaredHandlers(), nullptr) << "no event handlers of its own";
  EXPECT_TRUE(type->IsDerivedFrom(c.base));
  m_lines.clear();
  ev_base::EvObject* object = EvClassType::CreateInstanceByName(c.name);
  EXPECT_EQ(object != nullptr, c.creates) << c.name;
  if (!object) {
    EXPECT_EQ(CountLines(std::string("Cannot instanciate abstract class ") + c.name + "."), 1) << AllLines();
    return;
  }
  EXPECT_EQ(object->GetClassType(), type) << "a default object of the class itself";
  delete object;
}

EvClassType* const kObject = &ev_base::EvObject::ms_classType;

INSTANTIATE_TEST_SUITE_P(
    Records, ActorClassTest,
    ::testing::Values(
        ClassCase{&EV_ObjectInst::ms_classType, "EV_ObjectInst", kObject, true},
        ClassCase{&EvEngineActor::ms_classType, "EvEngineActor", &ev_base::EvEngine::ms_classType, true},
        ClassCase{&EV_ObjectData::ms_classType, "EV_ObjectData", kObject, true},
        ClassCase{&EV_Actor::ms_classType, "EV_Actor", &EV_ObjectData::ms_classType, true},
        ClassCase{&EV_Skin::ms_classType, "EV_Skin", &EV_ObjectData::ms_classType, false},
        ClassCase{&EV_VaSkin::ms_classType, "EV_VaSkin", &EV_Skin::ms_classType, true},
        ClassCase{&EV_SkelSkin::ms_classType, "EV_SkelSkin", &EV_Skin::ms_classType, true},
        ClassCase{&EV_SkinSpec::ms_classType, "EV_SkinSpec", &EV_Skin::ms_classType, true},
        ClassCase{&EV_Effect::ms_classType, "EV_Effect", &EV_ObjectData::ms_classType, false},
        ClassCase{&EV_EffectEmitter::ms_classType, "EV_EffectEmitter", &EV_Effect::ms_classType, true},
        ClassCase{&EV_EffectRibbon::ms_classType, "EV_EffectRibbon", &EV_Effect::ms_classType, true},
        ClassCase{&EV_EffectDynRibbon::ms_classType, "EV_EffectDynRibbon", &EV_Effect::ms_classType, true},
        ClassCase{&EV_EffectBlur::ms_classType, "EV_EffectBlur", &EV_Effect::ms_classType, true},
        ClassCase{&EV_EffectProjector::ms_classType, "EV_EffectProjector", &EV_Effect::ms_classType, true},
        ClassCase{&EV_ForceField::ms_classType, "EV_ForceField", kObject, true},
        ClassCase{&EV_FFVortex::ms_classType, "EV_FFVortex", &EV_ForceField::ms_classType, true},
        ClassCase{&EV_FFBomb::ms_classType, "EV_FFBomb", &EV_ForceField::ms_classType, true},
        ClassCase{&EV_Material::ms_classType, "EV_Material", &EV_ObjectData::ms_classType, false},
        ClassCase{&EV_MtlStandard::ms_classType, "EV_MtlStandard", &EV_Material::ms_classType, true},
        ClassCase{&EV_MtlBlend::ms_classType, "EV_MtlBlend", &EV_Material::ms_classType, true},
        ClassCase{&EV_MaterialLib::ms_classType, "EV_MaterialLib", &EV_ObjectData::ms_classType, true},
        ClassCase{&EV_ActorInstance::ms_classType, "EV_ActorInstance", &EV_ObjectInst::ms_classType, true},
        ClassCase{&EV_SkinInstance::ms_classType, "EV_SkinInstance", &EV_ObjectInst::ms_classType, true},
        ClassCase{&EV_EffectInstance::ms_classType, "EV_EffectInstance", &EV_ObjectInst::ms_classType, false},
        ClassCase{&EV_EftInstEmitter::ms_classType, "EV_EftInstEmitter", &EV_EffectInstance::ms_classType, true},
        ClassCase{&EV_EftInstRibbon::ms_classType, "EV_EftInstRibbon", &EV_EffectInstance::ms_classType, true},
        ClassCase{&EV_EftInstDynRibbon::ms_classType, "EV_EftInstDynRibbon", &EV_EffectInstance::ms_classType,
                  true},
        ClassCase{&EV_EftInstBlur::ms_classType, "EV_EftInstBlur", &EV_EffectInstance::ms_classType, true},
        ClassCase{&EV_EftInstProjector::ms_classType, "EV_EftInstProjector", &EV_EffectInstance::ms_classType,
                  true},
        ClassCase{&EV_MtlInstance::ms_classType, "EV_MtlInstance", &EV_ObjectInst::ms_classType, false},
        ClassCase{&EV_MtlInstStandard::ms_classType, "EV_MtlInstStandard", &EV_MtlInstance::ms_classType, true},
        ClassCase{&EV_MtlInstBlend::ms_classType, "EV_MtlInstBlend", &EV_MtlInstance::ms_classType, true},
        ClassCase{&EV_MtlLibInstance::ms_classType, "EV_MtlLibInstance", &EV_ObjectInst::ms_classType, true}),
    [](const ::testing::TestParamInfo<ClassCase>& info) { return std::string(info.param.name); });

// The registry lists the actor engine's classes and no others: the two
// ribbon instances share code in C++ only.
TEST_F(ActorEngineTest, TheRibbonInstancesHaveNoRegisteredClassBetweenThemAndTheEffectInstance) {
  EXPECT_EQ(EvClassType::FindByName("EV_EftInstRibbonBase"), nullptr);
  for (EvClassType* type : {&EV_EftInstRibbon::ms_classType, &EV_EftInstDynRibbon::ms_classType})
    EXPECT_EQ(type->GetBase(), &EV_EffectInstance::ms_classType) << type->GetName();
}

TEST(ActorGroundPointsTest, TheGroundHookWritesIntoRoomFor3072Points) {
  EXPECT_EQ(sizeof g_actorGroundPoints, sizeof(float) * 3 * 3072);
  EXPECT_EQ(static_cast<int>(EvEngineActor::GROUND_POINTS), 3072);
}

// ---- the data-object base ----------------------------------------------------------

// An instance that notes every message it is told, into a log shared by all.
struct Heard {
  const EV_ObjectInst* who;
  int code;
  uintptr_t value;
};

class ListeningInst : public EV_ObjectInst {
  EV_OBJECT_DECLARE(ListeningInst)

 public:
  void OnMessage(int code, uintptr_t value) override {
    if (m_pHeard) m_pHeard->push_back({this, code, value});
  }
  std::vector<Heard>* m_pHeard = nullptr;
};
EV_OBJECT_IMPLEMENT(ListeningInst, EV_ObjectInst, 0, nullptr)

class ListenedData : public EV_ObjectData {
  EV_OBJECT_DECLARE(ListenedData)

 public:
  EV_ObjectInst* CreateInstance() override { return new ListeningInst(); }
};
EV_OBJECT_IMPLEMENT(ListenedData, EV_ObjectData, 0, nullptr)

class ObjectDataTest : public ActorEngineTest {
 protected:
  ListeningInst* Make(ListenedData& data, std::vector<Heard>& heard) {
    ListeningInst* inst = static_cast<ListeningInst*>(m_engine->CreateInstanceFromData(EV_DATA_EFFECT, &data));
    EXPECT_NE(inst, nullptr);
    inst->m_pHeard = &heard;
    return inst;
  }
};

TEST_F(ObjectDataTest, NotifyInstancesTellsEveryInstanceInAttachOrderAndNobodyWithoutInstances) {
  ListenedData data;
  data.m_kind = EV_OBJKIND_OWNED;
  std::vector<Heard> heard;
  data.NotifyInstances(EV_NOTIFY_SKIN_ADDED, 7);  // nobody to tell
  EXPECT_TRUE(heard.empty());
  ListeningInst* a = Make(data, heard);
  ListeningInst* b = Make(data, heard);
  ListeningInst* c = Make(data, heard);
  ASSERT_EQ(data.m_instances, (std::vector<EV_ObjectInst*>{a, b, c}));
  data.NotifyInstances(EV_NOTIFY_EFFECT_REMOVED, 42);
  ASSERT_EQ(heard.size(), 3u);
  const EV_ObjectInst* order[] = {a, b, c};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(heard[i].who, order[i]) << i;
    EXPECT_EQ(heard[i].code, EV_NOTIFY_EFFECT_REMOVED);
    EXPECT_EQ(heard[i].value, 42u);
  }
  m_engine->DestroyInstance(b);
  heard.clear();
  data.NotifyInstances(9, 1);
  ASSERT_EQ(heard.size(), 2u) << "a destroyed instance has left the list";
  EXPECT_EQ(heard[0].who, a);
  EXPECT_EQ(heard[1].who, c);
  m_engine->DestroyInstance(a);
  m_engine->DestroyInstance(c);
  EXPECT_TRUE(data.m_instances.empty());
}

TEST_F(ObjectDataTest, DetachTakesOutEveryOccurrenceAndLeavesOtherListsAlone) {
  ListenedData data, other;
  std::vector<Heard> heard;
  ListeningInst* a = Make(data, heard);
  ListeningInst* b = Make(data, heard);
  a->Attach();  // listed twice
  ASSERT_EQ(data.m_instances, (std::vector<EV_ObjectInst*>{a, b, a}));
  a->Detach();
  EXPECT_EQ(data.m_instances, (std::vector<EV_ObjectInst*>{b}));
  a->Detach();  // no longer listed: nothing changes
  EXPECT_EQ(data.m_instances, (std::vector<EV_ObjectInst*>{b}));
  ListeningInst stranger;
  stranger.m_pData = &other;
  stranger.Detach();
  EXPECT_EQ(data.m_instances, (std::vector<EV_ObjectInst*>{b}));
  EXPECT_TRUE(other.m_instances.empty());
  delete a;
  m_engine->DestroyInstance(b);
}

TEST_F(ObjectDataTest, TheBaseSlotsDoNothingAndAnswerNone) {
  ListenedData plain;
  EV_ObjectData& base = plain;
  std::vector<FileDependency> files;
  base.EV_ObjectData::CollectFiles(files);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(base.EV_ObjectData::CreateInstance(), nullptr);
  EXPECT_FALSE(base.CopyFrom(plain));
  EXPECT_EQ(base.m_kind, EV_OBJKIND_CREATED);
  EXPECT_EQ(base.m_refCount, 0);
  EXPECT_TRUE(base.m_path.empty());
  EXPECT_TRUE(base.m_key.empty());
}

// ---- what the actor instance does with the messages -----------------------------------

// An effect whose instances note their Init.
class CountedEffectInst : public EV_EffectInstance {
  EV_OBJECT_DECLARE(CountedEffectInst)

 public:
  bool WantsUpdate() override { return false; }
  void Update(uint32_t) override {}
  bool HasKeys() override { return false; }
  void SetFrame(int) override {}
  bool Init(ev_graph::EvgDevice*, EV_ActorInstance* owner) override {
    m_pInitOwner = owner;
    return true;
  }
  void Render(ev_graph::EvgDevice*, int) override {}
  EV_ActorInstance* m_pInitOwner = nullptr;
};
EV_OBJECT_IMPLEMENT(CountedEffectInst, EV_EffectInstance, 0, nullptr)

class CountedEffect : public EV_Effect {
  EV_OBJECT_DECLARE(CountedEffect)

 public:
  EV_ObjectInst* CreateInstance() override { return new CountedEffectInst(); }
};
EV_OBJECT_IMPLEMENT(CountedEffect, EV_Effect, 0, nullptr)

// A still skin with one triangle and a material library of one material.
EV_SkinSpec* NewTriangleSkin(const char* name) {
  EV_SkinSpec* skin = new EV_SkinSpec();
  skin->m_skinName = name;
  skin->m_sections.push_back({"m", "t.tga", {0, 1, 2}});
  EV_MaterialLib* lib = new EV_MaterialLib();
  EV_MtlStandard* m = new EV_MtlStandard();
  m->m_materialName = "m";
  lib->Add(m);
  skin->m_pMaterialLibrary = lib;
  return skin;
}

class ActorMessageTest : public ActorEngineTest {
 protected:
  void SetUp() override {
    ActorEngineTest::SetUp();
    ::mkdir("m", 0755);
    m_engine->AddSearchPath("m/", EV_DATA_ACTOR);
    m_engine->AddSearchPath("m/", EV_DATA_EFFECT);
  }
  void Put(const std::string& name, EV_Actor& actor) { WriteBytes("m/" + name, ActorFileBytes(actor)); }
  void PutObject(const std::string& name, EV_ObjectData& object) {
    ev_base::EvMemoryArchive ar;
    ar.BeginWrite(256);
    ASSERT_TRUE(ar.WriteObject(&object, true));
    WriteBytes("m/" + name, Bytes(ar.GetBuffer(), ar.GetBuffer() + ar.GetSize()));
  }
  EV_ActorInstance* Make(const char* name) {
    EV_ActorInstance* inst = CreateActor(name);
    EXPECT_NE(inst, nullptr) << name;
    if (inst) {
      EXPECT_TRUE(inst->Create(nullptr, nullptr));
    }
    return inst;
  }
  static EV_MtlLibInstance* Materials(EV_ActorInstance* inst, size_t i) {
    EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(inst->GetSkins()[i]);
    return skin ? skin->GetMaterials() : nullptr;
  }
};

TEST_F(ActorMessageTest, TheDefinitionsMessagesReachEveryInstanceAndActOnEffectsAndMaterials) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  def.m_skins.push_back(NewTriangleSkin("body"));
  def.m_effects.push_back(new CountedEffect());
  Put("hero.koa", def);
  EV_ActorInstance* one = Make("hero");
  EV_ActorInstance* two = Make("hero");
  ASSERT_EQ(one->GetActor(), two->GetActor());
  EV_Actor* shared = one->GetActor();
  EV_ObjectData* effect = shared->m_effects[0];
  ASSERT_EQ(effect->m_instances.size(), 2u);
  EV_ActorInstance* both[] = {one, two};
  for (EV_ActorInstance* inst : both) {
    ASSERT_EQ(inst->GetEffects().size(), 1u);
    ASSERT_NE(Materials(inst, 0), nullptr);
  }

  // 3: a new instance of the definition's effect i, initialised on the owner.
  shared->NotifyInstances(EV_NOTIFY_EFFECT_ADDED, 0);
  shared->NotifyInstances(EV_NOTIFY_EFFECT_ADDED, 1);  // no effect 1: nothing
  EXPECT_EQ(effect->m_instances.size(), 4u);
  for (EV_ActorInstance* inst : both) {
    ASSERT_EQ(inst->GetEffects().size(), 2u);
    CountedEffectInst* added = dynamic_cast<CountedEffectInst*>(inst->GetEffects()[1]);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_pInitOwner, inst);
    EXPECT_EQ(added->GetData(), effect);
  }

  // 4: the i-th effect instance destroyed and taken out.
  const EV_ObjectInst* second = one->GetEffects()[1];
  shared->NotifyInstances(EV_NOTIFY_EFFECT_REMOVED, 0);
  shared->NotifyInstances(EV_NOTIFY_EFFECT_REMOVED, 3);  // no such instance
  EXPECT_EQ(effect->m_instances.size(), 2u);
  ASSERT_EQ(one->GetEffects().size(), 1u);
  EXPECT_EQ(one->GetEffects()[0], second) << "the later one moved up";

  // 5: every skin takes a new instance of its material library.
  EV_MtlLibInstance* before[] = {Materials(one, 0), Materials(two, 0)};
  EV_ObjectData* library = before[0]->GetData();
  shared->NotifyInstances(EV_NOTIFY_MATERIALS, 0);
  for (int i = 0; i < 2; ++i) {
    EV_MtlLibInstance* now = Materials(both[i], 0);
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, before[i]);
    EXPECT_EQ(now->GetData(), library);
  }
  EXPECT_EQ(library->m_instances.size(), 2u) << "the old library instances are gone";

  // Any other code changes nothing.
  const std::vector<EV_ObjectInst*> skins = one->GetSkins(), effects = one->GetEffects();
  EV_MtlLibInstance* kept = Materials(one, 0);
  shared->NotifyInstances(0, 0);
  shared->NotifyInstances(6, 0);
  EXPECT_EQ(one->GetSkins(), skins);
  EXPECT_EQ(one->GetEffects(), effects);
  EXPECT_EQ(Materials(one, 0), kept);

  m_engine->DestroyInstance(one);
  m_engine->DestroyInstance(two);
  EXPECT_TRUE(effect->m_instances.empty());
  EXPECT_TRUE(library->m_instances.empty());
}

TEST_F(ActorMessageTest, EffectsComeAndGoByNameUnderEitherExtension) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  Put("hero.koa", def);
  EV_EffectBlur trail, spark;
  PutObject("trail.kof", trail);
  PutObject("spark.evf", spark);
  EV_ActorInstance* inst = Make("hero");
  EXPECT_TRUE(inst->AddEffect("trail"));
  EXPECT_TRUE(inst->AddEffect("spark"));
  EXPECT_FALSE(inst->AddEffect("smoke")) << "no such file";
  ASSERT_EQ(inst->GetEffects().size(), 2u);
  EV_ObjectData* trailDef = m_engine->FindLoaded("trail.kof");
  EV_ObjectData* sparkDef = m_engine->FindLoaded("spark.evf");
  ASSERT_NE(trailDef, nullptr);
  ASSERT_NE(sparkDef, nullptr);
  EXPECT_EQ(trailDef->m_refCount, 1);
  EV_EftInstBlur* blur = dynamic_cast<EV_EftInstBlur*>(inst->GetEffects()[0]);
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->m_pOwner, inst) << "initialised on its owner";
  EXPECT_FALSE(inst->RemoveEffect("smoke"));
  EXPECT_TRUE(inst->RemoveEffect("spark"));  // found under the fall-back extension
  EXPECT_TRUE(inst->RemoveEffect("trail"));
  EXPECT_FALSE(inst->RemoveEffect("trail"));
  EXPECT_TRUE(inst->GetEffects().empty());
  EXPECT_EQ(trailDef->m_refCount, 0);
  EXPECT_EQ(sparkDef->m_refCount, 0);
  EXPECT_TRUE(trailDef->m_instances.empty());
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorMessageTest, ARebuiltInstanceStartsItsPartsAnewAndIsParked) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  def.m_skins.push_back(NewTriangleSkin("body"));
  def.m_effects.push_back(new CountedEffect());
  Put("hero.koa", def);
  EV_ActorInstance* inst = Make("hero");
  EV_ActorInstance* rider = Make("hero");
  ASSERT_TRUE(rider->LinkTo(inst, "hand"));
  const size_t links = inst->GetLinkPointCount();
  ASSERT_EQ(links, 3u);
  inst->Rebuild();
  EXPECT_EQ(inst->GetSkins().size(), 1u) << "not a second set";
  EXPECT_EQ(inst->GetEffects().size(), 1u);
  EXPECT_EQ(inst->GetLinkPointCount(), links);
  EXPECT_EQ(inst->GetActor()->m_skins[0]->m_instances.size(), 2u) << "its own and the rider's";
  EXPECT_NE(Materials(inst, 0), nullptr);
  EXPECT_FALSE(inst->IsActive());
  EXPECT_EQ(inst->GetParent(), m_engine->GetParkedRoot());
  EXPECT_EQ(rider->GetParent(), inst) << "a linked child stays where it hangs";
  m_engine->DestroyInstance(rider);
  m_engine->DestroyInstance(inst);
}

TEST_F(ActorMessageTest, ASkinInstanceRebuiltTakesANewInstanceOfItsOwnLibraryBoundToItself) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  def.m_skins.push_back(NewTriangleSkin("body"));
  Put("hero.koa", def);
  EV_ActorInstance* inst = Make("hero");
  EV_SkinInstance* skin = dynamic_cast<EV_SkinInstance*>(inst->GetSkins()[0]);
  ASSERT_NE(skin, nullptr);
  EV_MtlLibInstance* before = skin->GetMaterials();
  ASSERT_NE(before, nullptr);
  EV_ObjectData* library = before->GetData();
  skin->Rebuild();
  EV_MtlLibInstance* now = skin->GetMaterials();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, before);
  EXPECT_EQ(now->GetData(), library);
  EXPECT_EQ(now->m_pSkin, skin);
  EXPECT_EQ(library->m_instances.size(), 1u);
  m_engine->DestroyInstance(inst);
  EXPECT_TRUE(library->m_instances.empty());
}

TEST_F(ActorMessageTest, ASkinAddedUnderTheFirstExtensionIsRemovedByTheSameName) {
  m_engine->AddSearchPath("m/", EV_DATA_SKIN);
  EV_Actor def;
  FillSimpleActor(def, 2);
  Put("hero.koa", def);
  std::unique_ptr<EV_SkinSpec> cape(NewTriangleSkin("cape"));
  PutObject("cape.kos", *cape);
  EV_ActorInstance* inst = Make("hero");
  ASSERT_TRUE(inst->AddSkin("cape"));
  EV_ObjectData* capeDef = m_engine->FindLoaded("cape.kos");
  ASSERT_NE(capeDef, nullptr);
  EXPECT_EQ(capeDef->m_refCount, 1);
  EXPECT_TRUE(inst->RemoveSkin("cape"));
  EXPECT_TRUE(inst->GetSkins().empty());
  EXPECT_EQ(capeDef->m_refCount, 0);
  m_engine->DestroyInstance(inst);
}

// ---- slot skin lists in the file -------------------------------------------------------

TEST_F(ActorMessageTest, AnEditedSlotSkinListIsWrittenBackAsItIs) {
  EV_Actor def;
  FillSimpleActor(def, 2);
  def.m_slotSkins[0] = {"coat2.kos", "|"};
  def.m_slotSkins[1] = {"b3.kos", "a1.kos"};
  ASSERT_TRUE(def.SetSlotSkin("hat.kos"));
  def.SortSlotSkins(1);
  Put("hero.koa", def);
  EV_ObjectData* read = m_engine->LoadObject("hero", EV_DATA_ACTOR);
  ASSERT_NE(read, nullptr);
  EV_Actor* back = static_cast<EV_Actor*>(read);
  EXPECT_EQ(back->m_slotSkins[0], (std::vector<std::string>{"hat.kos", "|", "coat2.kos", "|"}));
  EXPECT_EQ(back->m_slotSkins[1], (std::vector<std::string>{"a1.kos", "|", "b3.kos", "|"}));
  m_engine->Unload(read);
}

}  // namespace
