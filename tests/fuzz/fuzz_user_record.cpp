// Player database records as the database hands them over: the input is the
// binary "data" value (a packet's saved form holding the inner record and
// its checksum). It is unpacked on its own, then loaded into a player whose
// outer record names it, saved again and loaded once more. Nothing may crash
// or leave the player in the world.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "base/data/ev_dict.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/user_record.h"
#include "support/fuzz_creature.h"

namespace {

void PrepareTables() {
  static bool done = false;
  if (done) return;
  done = true;
  evfuzz::CreatureWorld();
  static const char kModels[] = "ID,modelRadius\n101,20\n102,20\n103,20\n104,20\n";
  g_creTables.pModel->LoadFromMemory("models.csv", kModels, sizeof kModels - 1, false, nullptr, nullptr);
  static const char kActors[] =
      "ID,PartyID,ModelID,BornPosition1,BornPosition2,NoWeaponSkill,Skill\n"
      "1,0,101,100;200,1,9001,10;11\n2,0,102,200;400,2,9002,20;21\n"
      "3,1,103,300;600,3,9003,30;31\n4,1,104,300;600,3,9003,30;31\n";
  if (!g_creTables.pActor) g_creTables.pActor = new CGameResTableActor();
  g_creTables.pActor->LoadFromMemory("actors.csv", kActors, sizeof kActors - 1, false, nullptr, nullptr);
}

// Whether the value read in place is the dictionary's.
bool SameValue(const user_record::InnerValue& a, const ev_base::EvDictValue& b) {
  if (a.type != b.m_iType) return false;
  switch (a.type) {
    case ev_base::EVDICT_BOOL: return a.number.b == b.m_data.b;
    case ev_base::EVDICT_INT:
    case ev_base::EVDICT_FLOAT: return a.number.i == b.m_data.i;
    case ev_base::EVDICT_INT64: return a.number.i64 == b.m_data.i64;
    case ev_base::EVDICT_STRING: return b.m_data.str && std::string(a.bytes, static_cast<size_t>(a.size)) == *b.m_data.str;
    case ev_base::EVDICT_BUFFER: {
      const void* data = nullptr;
      int size = 0;
      b.GetBuffer(&data, &size);
      return size == a.size && (size == 0 || memcmp(data, a.bytes, static_cast<size_t>(size)) == 0);
    }
    default: return true;
  }
}

// The reader in place gives the code UnpackInner gives and, for a form that
// reads, every entry the dictionary holds (a name met twice: its later value).
void CheckReadInPlace(const uint8_t* data, size_t size, int code, ev_base::EvDict& inner) {
  user_record::InnerReader reader(data, static_cast<int>(size));
  std::map<std::string, user_record::InnerValue> seen;
  const char* name = nullptr;
  size_t length = 0;
  user_record::InnerValue value;
  while (reader.Next(&name, &length, &value)) seen[std::string(name, length)] = value;
  if (reader.Finish() != code) __builtin_trap();
  if (code == user_record::UNPACK_READ_ERROR) return;
  if (static_cast<int>(seen.size()) != inner.GetCount()) __builtin_trap();
  for (const auto& entry : seen) {
    const ev_base::EvDictValue* v = inner.Find(entry.first.c_str());
    if (!v || !SameValue(entry.second, *v)) __builtin_trap();
  }
}

// True when the record loaded.
bool ReadRecord(const uint8_t* data, size_t size) {
  PrepareTables();
  evfuzz::SCreatureWorld& w = evfuzz::CreatureWorld();
  ev_base::EvDict inner;
  const int code = user_record::UnpackInner(data, static_cast<int>(size), &inner);
  CheckReadInPlace(data, size, code, inner);

  ev_base::EvDict outer;
  user_record::SetInt64(outer, "dbid", 1);
  user_record::SetText(outer, "name", "F");
  user_record::SetBin(outer, "data", data, static_cast<int>(size));
  CGameUser* user = static_cast<CGameUser*>(w.world->CreateObject(USER_CLASS_ID, 0, 0, 0));
  if (!user) return false;
  const bool loaded = user->Load(outer);
  if (loaded) {
    ev_base::EvDict again;
    if (user->Save(again)) {
      CGameUser* second = static_cast<CGameUser*>(w.world->CreateObject(USER_CLASS_ID, 0, 0, 0));
      if (second) {
        second->Load(again);
        w.world->DestroyObject(second, true);
      }
    }
  }
  w.world->DestroyObject(user, true);
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // In the replay build each seed also runs its fixed mutations. Most of
  // them break the checksum, so no share of them is asked to load; the seed
  // test of the creature suite checks that the seeds themselves do.
  evfuzz::RunCreatureInput("user_record", data, size, [](const uint8_t* d, size_t n) {
    ReadRecord(d, n);
    return false;
  });
  return 0;
}
