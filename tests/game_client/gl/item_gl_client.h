// The item client of the client tests on the gl device, for the world
// windows' pictures: a scratch folder with the engine settings and the
// sample client's pack, the base started, the world layer the only layer
// the UI root makes, and the script registry. Each test adds its files and
// systems after BeginWorld, then starts the items.
#pragma once

#include <unistd.h>

#include <string>

#include "game_client/gs_item/item_client_fixture.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/ui_main.h"
#include "world_gl_support.h"

namespace worldgl {

class GlItemClientBase : public itemclt::ItemClientTest {
 public:
  void TestBody() override {}
  bool BeginWorld() {
    ClientTest::SetUp();
    if (HasFatalFailure()) return false;
    clienttest::Put("client_engine.ini", EngineIni());
    if (symlink(EV_CLIENT_DIR "/packed", "packed") != 0) return false;
    if (!StartBase()) return false;
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
    CGameScriptRegMgr* reg = new CGameScriptRegMgr();
    if (!reg->Init()) return false;
    SetGameScriptRegMgr(reg);
    return true;
  }
  void End() { TearDown(); }
  std::string Log() { return All(); }
};

// The world's windows with the local player, for tests that add their own
// systems or windows.
class GlWorldUserClient : public GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld() || !StartItems()) return false;
    return MakeLocalUser() != nullptr;
  }
  CGameUser* User() { return user; }
  CItemInstance* GiveItem(uint16_t id, int bag, int row, int column, int count) {
    return Give(id, bag, row, column, count);
  }
};

// The world's item windows over a one-line message table, with the local
// player and items given to his bags or made loose.
class GlBagItemsClient : public GlItemClientBase {
 public:
  bool Begin() {
    if (!BeginWorld()) return false;
    clienttest::Put("local/chs/language/message.csv", "STRID,LAN\nfont_title,Title\n");
    if (!StartItems()) return false;
    MakeLocalUser();
    return true;
  }
  CGsItemClt* Items() { return items; }
  CGameUser* User() { return user; }
  CItemInstance* GiveItem(uint16_t id, int bag, int row, int column, int count) {
    return Give(id, bag, row, column, count);
  }
  CItemInstance* MakeItem(uint16_t id, int count) { return NewItem(id, count); }
  CTestResTable<CItemClass>* Classes() { return classes; }
  void Deliver(const EvEvent& ev, std::initializer_list<uint8_t> bytes, const ev_base::EvMemPacket* record) {
    DeliverItemEvent(ev, bytes, record);
  }
};

}  // namespace worldgl
