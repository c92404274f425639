// Effect files as the actor engine reads them: the class reference and the
// body. The class is judged before the body is read, as the engine does for
// embedded effects; an effect that reads is written back and must read to
// the same bytes, then runs as an instance without an owner: its frames set
// over and past its track, ticked with short and long steps, and drawn
// without a device. Counts stay bounded whatever the file says.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "actor/effect/ev_effect.h"
#include "actor/effect/ev_effect_inst.h"
#include "actor/effect/ev_eft_emitter.h"
#include "base/data/ev_archive.h"
#include "support/fuzz_support.h"

namespace {

std::string Bytes(EV_Effect& effect) {
  ev_base::EvMemoryArchive ar;
  ar.BeginWrite(1024);
  ar.WriteObject(&effect, true);
  if (ar.Error()) return std::string();
  return std::string(reinterpret_cast<const char*>(ar.GetBuffer()), static_cast<size_t>(ar.GetSize()));
}

EV_Effect* ReadEffect(const void* data, size_t size) {
  ev_base::EvMemoryArchive ar(data, static_cast<int>(size));
  EvClassType* type = ar.ReadClass();
  if (!type || !type->IsDerivedFrom(&EV_Effect::ms_classType)) return nullptr;
  return dynamic_cast<EV_Effect*>(ar.ReadObject(type));
}

void Run(EV_Effect& effect) {
  std::unique_ptr<EV_ObjectInst> inst(effect.CreateInstance());
  EV_EffectInstance* e = dynamic_cast<EV_EffectInstance*>(inst.get());
  if (!e) return;
  inst->m_pData = &effect;
  inst->Attach();
  e->Init(nullptr, nullptr);
  const uint32_t steps[] = {0, 16, 33, 1000, 5, 20000, 16, 16, 70000, 1};
  int frame = 0;
  for (uint32_t ms : steps) {
    if (e->HasKeys()) e->SetFrame(frame);
    e->Update(ms);
    e->Render(nullptr, 1);
    frame += 7;
  }
  if (EV_EftInstEmitter* em = dynamic_cast<EV_EftInstEmitter*>(e)) {
    // At most 100 born an update, ten updates.
    if (em->CountLive() > 1000) abort();
  }
  e->IsFinished();
  e->GetText();
  inst->OnMessage(0, 0);
  inst->Detach();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  evfuzz::StartBase();
  if (size > evfuzz::kMaxField) return 0;
  std::unique_ptr<EV_Effect> effect(ReadEffect(data, size));
  if (!effect) return 0;
  const std::string first = Bytes(*effect);
  if (first.empty()) abort();
  std::unique_ptr<EV_Effect> again(ReadEffect(first.data(), first.size()));
  if (!again || Bytes(*again) != first) abort();
  std::vector<FileDependency> files;
  effect->CollectFiles(files);
  effect->OnLoaded();
  Run(*effect);
  effect->OnUnload();
  return 0;
}
