// The world both harnesses read into: one scene on a small walk grid and the
// model table, made once.
#include "fuzz_common.h"

#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_world.h"

SFuzzWorld& FuzzWorld() {
  static SFuzzWorld w = [] {
    SFuzzWorld s;
    s.world = GetGameWorld() ? GetGameWorld() : new CGameWorld();
    s.grid = new CWalkGrid(32, 32);
    for (int y = 4; y < 28; ++y) s.grid->SetTile(16, y, CWalkGrid::TILE_BLOCKED);
    s.scene = new CGameScene();
    s.scene->SetWalkGrid(s.grid);
    if (!g_creTables.pModel) {
      static const char kModels[] = "ID,modelRadius\n1,20\n2,30\n";
      g_creTables.pModel = new CGameResTableModel();
      g_creTables.pModel->LoadFromMemory("models.csv", kModels, sizeof kModels - 1, false, nullptr, nullptr);
    }
    RegisterAirPath(1, {EvVector3(40, 40, 10), EvVector3(300, 40, 10), EvVector3(300, 300, 10)});
    return s;
  }();
  return w;
}

void FuzzLoad(ev_base::EvMemPacket& packet, const uint8_t* data, size_t size) {
  // The first byte says how many of the following bytes feed the bit part.
  size_t bits = size ? data[0] % 64 : 0;
  if (size) {
    ++data;
    --size;
  }
  if (bits > size) bits = size;
  packet.LoadRaw(data + bits, static_cast<int>(size - bits), data, static_cast<int>(bits * 8));
}
