// Skin and material-library files as the actor engine reads them: the class
// reference and the body, the class judged before the body is read. A
// material library that reads is written back and must read to the same
// bytes; a skin that reads is written back and must read again (its v
// coordinates are stored flipped, so its floats may move by a rounding).
// A skin is then deformed over its frames and past them, linked to a small
// skeleton and deformed again, and dumped.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "actor/ev_actor.h"
#include "actor/ev_material.h"
#include "actor/ev_skin.h"
#include "base/data/ev_archive.h"
#include "support/fuzz_support.h"

namespace {

std::string Bytes(EV_ObjectData& object) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(1024);
  ar.WriteObject(&object, true);
  if (ar.Error()) return std::string();
  return std::string(reinterpret_cast<const char*>(ar.GetBuffer()), static_cast<size_t>(ar.GetSize()));
}

EV_ObjectData* Read(const void* data, size_t size) {
  ev_base::EvMemoryArchive ar(data, static_cast<int>(size));
  EvClassType* type = ar.ReadClass();
  if (!type) return nullptr;
  if (!type->IsDerivedFrom(&EV_Skin::ms_classType) && !type->IsDerivedFrom(&EV_MaterialLib::ms_classType))
    return nullptr;
  return dynamic_cast<EV_ObjectData*>(ar.ReadObject(type));
}

void Run(EV_Skin& skin) {
  std::vector<SkinVertex> out;
  float alpha = 0;
  EvVector3 pivot;
  if (skin.GetVertices(out)) {
    const float frames[] = {0.0f, 0.5f, 1.0f, 2.9f, 7.0f, 1e6f, -1.0f};
    for (float f : frames) skin.Deform(f, out, alpha, true);
  }
  skin.GetPivot(pivot);
  EV_Actor actor;
  for (int i = 0; i < 3; ++i) {
    SBone bone;
    bone.m_name = "b" + std::to_string(i);
    bone.m_parentName = i ? "b0" : "NULL";
    bone.m_current.SetIdentity();
    bone.m_currentRotation.SetIdentity();
    actor.m_bones.push_back(bone);
  }
  skin.LinkActor(&actor);
  if (skin.GetVertices(out)) skin.Deform(0.0f, out, alpha, false);
  skin.Dump();
  skin.IsOpaqueStatic();
  if (skin.HasVertexColours() && skin.GetVertexColours()->size() != static_cast<size_t>(skin.GetVertexCount()))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > evfuzz::kMaxField) return 0;
  std::unique_ptr<EV_ObjectData> object(Read(data, size));
  if (!object) return 0;
  const std::string first = Bytes(*object);
  if (first.empty()) abort();
  std::unique_ptr<EV_ObjectData> again(Read(first.data(), first.size()));
  if (!again) abort();
  EV_Skin* skin = dynamic_cast<EV_Skin*>(object.get());
  if (!skin && Bytes(*again) != first) abort();
  std::vector<FileDependency> files;
  object->CollectFiles(files);
  object->OnLoaded();
  if (skin) Run(*skin);
  object->OnUnload();
  return 0;
}
