// The whole client in the game stage, fed a program of server messages. The
// sample client is started once in the scratch folder: every game system of
// its client_game.ini over its own tables and scripts, its UI on stand-in
// back ends, the scene engine and the presentation (no window, no renderer).
// Each input then enters the game afresh: a new world (its own id counter
// back at its start), the player introduced by the server's record with the
// server's object id (never one the world hands out itself), the player put
// into the sample scene by the scene system's entry command, the clocks (the
// engine's tick, the presentation's, the UI's and the observed data's) at the
// same start. Each frame also draws the floating numbers on a device that
// keeps only their vertices, so their glyph look-ups run as on screen.
// The input is a program of records, each an op byte and its fields
// (little-endian; a text field is a u8 length and its bytes):
//
//   0x01 tick        u16 ms: the client's frame (timers, stage, presentation,
//                    UI) runs in steps of at most 100 ms, ms capped at 10000
//   0x02 event       text system, text event, u16 length + body: a remote
//                    event by name with its arguments as they travel; an empty
//                    system goes to the client's listeners ("s2c_event"), a
//                    named one to that game system ("s2c_sys_event")
//   0x03 event #     u8 system (0: the listeners, n: the (n-1)-th system of
//                    the list, modulo), u16 event (among the server-to-client
//                    events in remote id order, modulo), u16 length + body
//   0x04 system      text system, u16 command, u8 bit-byte count + bits,
//                    u16 length + body: a game-system message ("game_system")
//   0x05 stage       u16 index into the game stage's command entries in their
//                    registration order (modulo; 13 is "s2c_client_run_script"),
//                    u16 length + body bytes
//   0x06 stage bits  u16 index as 0x05, u8 bit-byte count + bits, u16 length
//                    + body bytes
//   0x07 system #    u8 system (modulo the list), u16 entry of its command
//                    channel (modulo), u8 bit-byte count + bits, u16 length +
//                    body
//   0x08 target      u32 creature id: the player picks it ("TargetCreature")
//   0x09 key         u8 virtual key, pressed and released
//   0x0A use item    u8 bag, u8 row, u8 column: the player uses the slot, the
//                    item's own target rule completing the target
//   0x0B drop        u8 bag, u8 row, u8 column, text widget: the player drags
//                    the bag slot onto the named widget (the slot's drag
//                    takes up its item, the widget's drop gets it, the
//                    cursor is emptied after)
//   0x0C hover       text widget: the mouse rests on it, its hint is made
//   0x0D click       text widget: a left click on it
//
// An op byte outside the table is skipped. A message goes to the current
// stage, as the network does (a message may leave the game stage). At most
// kMaxRecords records and kMaxTickMs of frames run per input. Afterwards
// message boxes close, the world layer's windows are put back as the game
// showed them on entry, the player leaves the scene and the world (while he
// still is the player), the stage is left, every creature and the scene go
// and the server's script state is dropped; an object left in the world
// fails the input. The replay build runs each input twice, and the second
// run must go as the first record by record (creatures, objects, floating
// numbers, windows, stage, player). With EV_FUZZ_GAME_SEEDS=<folder> the
// replay build writes the seed programs there and stops.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/item_operator_clt.h"
#include "game_stage.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_scene/gs_scene_clt.h"
#include "present/present_damage.h"
#include "present/present.h"
#include "present/present_number.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_misc/observe_data.h"
#include "shared/misc/game_system.h"
#include "support/call_log.h"
#include "support/fuzz_client.h"
#include "support/fuzz_support.h"
#include "support/fuzz_world.h"
#include "support/graph/call_log_graph_device.h"
#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_items.h"
#include "support/loopback/loopback_npc.h"
#include "support/loopback/loopback_present.h"
#include "support/loopback/loopback_user.h"
#include "ui/evui_clock.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_shortcut.h"

namespace {

enum : uint8_t {
  OP_TICK = 0x01,
  OP_EVENT = 0x02,
  OP_EVENT_N = 0x03,
  OP_SYSTEM = 0x04,
  OP_STAGE = 0x05,
  OP_STAGE_BITS = 0x06,
  OP_SYSTEM_N = 0x07,
  OP_TARGET = 0x08,
  OP_KEY = 0x09,
  OP_USE_ITEM = 0x0A,
  OP_DROP = 0x0B,
  OP_HOVER = 0x0C,
  OP_CLICK = 0x0D,
};

constexpr int kMaxRecords = 512;
constexpr uint32_t kMaxTickMs = 30000;
constexpr uint32_t kMaxTickRecordMs = 10000;
constexpr uint32_t kFrameMs = 100;
// Every input starts its clocks here.
constexpr uint32_t kStartMs = 1000000;

// The player's role as the server introduces it; its object id is the
// server's, far from the world's own counter.
constexpr int64_t kUserDbId = 4242;
constexpr float kSceneX = 2550.0f;
constexpr float kSceneY = 2450.0f;
constexpr uint32_t kSceneObjectId = 900001;
constexpr int32_t kSceneId = 1;
const char kSceneFile[] = "scene\\sample\\sample.scn";
constexpr int32_t kSampleNpcId = 101;
// The sample's grey wolf: a creature the player may target and attack.
constexpr int32_t kWolfNpcId = 201;

uint32_t g_now = kStartMs;
uint32_t FuzzNow() { return g_now; }

struct Client {
  CGameClient* client = nullptr;
  std::string userRecord;  // the player's record in the packet's saved form
  uint32_t userId = 0;
  // The server-to-client events in remote id order.
  std::vector<int> events;
};

LoopbackRole TheRole() {
  LoopbackRole role;
  role.dbid = kUserDbId;
  role.name = "Fuzz";
  role.level = 10;
  role.party = 0;
  role.appearance = LoopbackRole::Appearance(0, 0, 0);
  return role;
}

std::string Saved(const ev_base::EvMemPacket& p) {
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(&saved[0], &size)) return std::string();
  saved.resize(static_cast<size_t>(size));
  return saved;
}

Client& TheClient() {
  static Client c;
  if (c.client) return c;
  c.client = evfuzz::StartSampleFuzzClient("game_messages");
  const LoopbackRole role = TheRole();
  SActor* actor = GetActorRes(0, 0);
  ev_base::EvMemPacket record(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  record.BeginWrite();
  LoopbackWriteUserRecord(record, role, "fuzz", "fuzz", actor ? actor->modelId : 0, 0);
  if (record.IsError()) {
    fprintf(stderr, "game_messages: the player's record is not written\n");
    abort();
  }
  c.userRecord = Saved(record);
  c.userId = LoopbackUserObjectId(role);
  EvEventSet* set = GetServerClientEventSet();
  for (int id = 1; id < set->GetRemoteCount(); ++id) {
    EvEvent* ev = set->GetItem(id);
    if (ev && (ev->GetFlags() & ED_SERVER_TO_CLIENT)) c.events.push_back(id);
  }
  PresentSetClock(&FuzzNow);
  ui::EvUiSetClock(&FuzzNow);
  SObserveData::SetClock(&FuzzNow);
  return c;
}

CGameSystemImp* SystemAt(size_t index) {
  CGameSystemMgr* systems = CGameSystemMgr::GetCurrent();
  if (!systems || systems->GetSystems().empty()) return nullptr;
  return systems->GetSystems()[index % systems->GetSystems().size()];
}

CGameSystemImp* SystemNamed(const std::string& name) {
  CGameSystemMgr* systems = CGameSystemMgr::GetCurrent();
  return systems ? systems->FindByName(name.c_str()) : nullptr;
}

// A message as the network hands it over: its id read off, the rest given to
// the current stage.
void Deliver(Client& c, int32_t id, const std::string& bytes, const std::string& bits) {
  CGameStage* stage = c.client->GetCurrentStage();
  if (!stage) return;
  ev_base::EvMemPacket packet(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  std::string body = bytes.substr(0, ev_base::EvMemPacket::MAX_BYTES);
  std::string flags = bits.substr(0, ev_base::EvMemPacket::MAX_BITS / 8);
  if (!packet.LoadForRead(body.data(), static_cast<int>(body.size()), flags.data(), static_cast<int>(flags.size() * 8)))
    return;
  stage->OnCmd(id, &packet);
}

std::string U8(uint8_t v) { return std::string(1, static_cast<char>(v)); }
std::string U16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }

void DeliverEvent(Client& c, CGameSystemImp* system, int remoteId, const std::string& body) {
  if (system) {
    const uint32_t systemId = system->GetSystemId();
    if (systemId > 255) return;
    Deliver(c, MSG_S2C_SYS_EVENT, U8(static_cast<uint8_t>(systemId)) + U16(static_cast<uint16_t>(remoteId)) + body,
            "");
  } else {
    Deliver(c, MSG_S2C_EVENT, U16(static_cast<uint16_t>(remoteId)) + body, "");
  }
}

void DeliverSystem(Client& c, CGameSystemImp* system, uint16_t command, const std::string& body,
                   const std::string& bits) {
  if (!system || system->GetSystemId() > 255) return;
  Deliver(c, MSG_GAME_SYSTEM, U8(static_cast<uint8_t>(system->GetSystemId())) + U16(command) + body, bits);
}

int EventIdNamed(const Client& c, const std::string& name) {
  EvEventSet* set = GetServerClientEventSet();
  for (int id : c.events)
    if (name == set->GetItem(id)->GetName()) return id;
  return 0;
}

// The floating numbers of the frame drawn: each writes its glyphs.
void DrawNumbers() {
  static CCapturedVertices pool;
  static CCallLogGraphDevice device;
  device.m_pVertexStreams = &pool;
  GetDynamicNumber()->Render(&device);
  CallLog().clear();
}

void Tick(Client& c, uint32_t ms) {
  while (ms > 0) {
    const uint32_t step = ms < kFrameMs ? ms : kFrameMs;
    ms -= step;
    g_now += step;
    EvNowTick += step;
    c.client->Tick(static_cast<float>(step) / 1000.0f);
    DrawNumbers();
  }
}

// The world layer's windows as the game first showed them, by name: each
// input ends with them put back, so a window one input opened is closed
// when the next begins.
std::vector<std::pair<std::string, bool>>& EntryWindows() {
  static std::vector<std::pair<std::string, bool>> windows;
  return windows;
}

void NoteEntryWindows() {
  if (!EntryWindows().empty()) return;
  ui::EvUiWidget* layer = nullptr;
  if (!ui::EvUiGetDesktop().FindWidget("layWorld", &layer) || !layer) return;
  if (ui::EvUiWidgetContainer* children = layer->GetChildren())
    for (int i = 0; i < children->GetCount(); ++i)
      if (ui::EvUiWidget* child = children->GetAt(i))
        EntryWindows().emplace_back(child->GetFullName(), child->getVisible());
  ui::UiSafeRelease(layer);
}

// The windows whose showing differs from the entry's; with `restore` they
// are put back.
int ChangedWindows(bool restore) {
  int changed = 0;
  for (const auto& entry : EntryWindows()) {
    ui::EvUiWidget* window = nullptr;
    if (!ui::EvUiGetDesktop().FindWidget(entry.first, &window) || !window) continue;
    if (window->getVisible() != entry.second) {
      ++changed;
      if (restore && entry.second) window->Show();
      if (restore && !entry.second) window->Hide();
    }
    ui::UiSafeRelease(window);
  }
  return changed;
}

// The server's introduction of the player and his entry into the sample scene.
void EnterGame(Client& c) {
  g_now = kStartMs;
  EvNowTick = kStartMs;
  ResetClientTickState();
  c.client->SetStage("gs_game");
  ev_base::EvMemPacket record(c.userRecord.data(), static_cast<int>(c.userRecord.size()));
  record.BeginRead();
  GetEventBroadcast()->BroadcastEvent1(&g_evUserEnterGame, EvArg('p', static_cast<const void*>(&record)));
  if (!GetUser()) {
    fprintf(stderr, "game_messages: the player does not enter the game\n");
    abort();
  }
  ev_base::EvMemPacket entry;
  entry.BeginWrite();
  entry.WriteBytes(&kSceneObjectId, 4);
  entry.WriteByte(0);
  entry.WriteBytes(&kSceneId, 4);
  entry.WriteString(kSceneFile);
  const float place[3] = {kSceneX, kSceneY, 0.0f};
  entry.WriteBytes(place, 12);
  DeliverSystem(c, SystemNamed("scene"), 101,
                std::string(reinterpret_cast<const char*>(entry.GetByteBuffer()), entry.GetBytePosition()), "");
  if (!GetUser() || !GetUser()->GetScene()) {
    fprintf(stderr, "game_messages: the player does not enter the sample scene\n");
    abort();
  }
  NoteEntryWindows();
  // An input that left the game stage could not put the world layer's
  // windows back while the layer was hidden: they are put back here.
  ChangedWindows(true);
}

// What one input made goes; the next one meets a new world.
void LeaveGame(Client& c) {
  // The target is let go and the floating numbers go (what the presentation
  // holds for later goes with the scene): nothing of this input shows in the
  // next.
  GetDynamicNumber()->DropMessages();
  GetEventBroadcast()->BroadcastEvent1(&g_evClearTarget, EvArg('i', 1));
  SetDragSlot(SDragSlot(), nullptr);
  if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
  // The shortcut bars an input's "s2c_shortcut" filled would fire on the
  // next input's keys.
  if (CUiShortcut* bars = GetUiShortcut()) bars->ClearAll();
  ChangedWindows(true);
  CGameWorld* world = GetGameWorld();
  CGameUser* user = GetUser();
  if (user) user->LeaveScene();
  if (CGsSceneClt* scene = GetGsSceneClt()) scene->UnloadScene();
  // The player leaves the world while he still is the player, so that the
  // systems that keep records of him let them go.
  if (user) world->DestroyObject(user, true);
  c.client->SetStage("");
  SetUser(nullptr);
  world->CompletePendingDestructions();
  for (CGameCreature* cre = world->GetFirstCreature(); cre; cre = world->GetFirstCreature())
    world->DestroyObject(cre, true);
  world->CompletePendingDestructions();
  CGameStageGame::DestroyServerScript();
  if (world->GetObjectCount() != 0) {
    fprintf(stderr, "game_messages: %d objects left in the world\n", world->GetObjectCount());
    abort();
  }
  // A new world: its own counter starts again.
  evfuzz::RenewGameWorld("game_messages", true);
}

std::string Text(evfuzz::Reader& in) { return in.Bytes(in.U8()); }

// Runs `act` on the desktop's widget of that full name, when there is one.
template <class Act>
void WithWidget(const std::string& name, Act act) {
  ui::EvUiWidget* widget = nullptr;
  if (name.empty() || !ui::EvUiGetDesktop().FindWidget(name, &widget) || !widget) return;
  act(widget);
  ui::UiSafeRelease(widget);
}

void RunRecord(Client& c, evfuzz::Reader& in, uint32_t* tickedMs) {
  const uint8_t op = in.U8();
  switch (op) {
    case OP_TICK: {
      uint32_t ms = in.U16();
      if (ms > kMaxTickRecordMs) ms = kMaxTickRecordMs;
      if (ms > kMaxTickMs - *tickedMs) ms = kMaxTickMs - *tickedMs;
      *tickedMs += ms;
      Tick(c, ms);
      break;
    }
    case OP_EVENT: {
      const std::string system = Text(in);
      const std::string name = Text(in);
      const std::string body = in.Field();
      CGameSystemImp* target = system.empty() ? nullptr : SystemNamed(system);
      const int id = EventIdNamed(c, name);
      if (id && (system.empty() || target)) DeliverEvent(c, target, id, body);
      break;
    }
    case OP_EVENT_N: {
      const uint8_t system = in.U8();
      const uint16_t number = in.U16();
      const std::string body = in.Field();
      if (c.events.empty()) break;
      DeliverEvent(c, system ? SystemAt(system - 1u) : nullptr, c.events[number % c.events.size()], body);
      break;
    }
    case OP_SYSTEM: {
      const std::string name = Text(in);
      const uint16_t command = in.U16();
      const std::string bits = Text(in);
      const std::string body = in.Field();
      DeliverSystem(c, SystemNamed(name), command, body, bits);
      break;
    }
    case OP_STAGE:
    case OP_STAGE_BITS: {
      const uint16_t index = in.U16();
      const std::string bits = op == OP_STAGE_BITS ? Text(in) : std::string();
      const std::string body = in.Field();
      CGameStage* game = c.client->FindStage("gs_game");
      const std::vector<SCmdEntry>& entries = game->GetChannel().GetEntries();
      if (!entries.empty()) Deliver(c, entries[index % entries.size()].m_iCmd, body, bits);
      break;
    }
    case OP_SYSTEM_N: {
      const uint8_t which = in.U8();
      const uint16_t entry = in.U16();
      const std::string bits = Text(in);
      const std::string body = in.Field();
      CGameSystemImp* system = SystemAt(which);
      if (!system) break;
      const std::vector<SCmdEntry>& entries = system->GetChannel().GetEntries();
      if (!entries.empty())
        DeliverSystem(c, system, static_cast<uint16_t>(entries[entry % entries.size()].m_iCmd), body, bits);
      break;
    }
    case OP_TARGET: {
      const uint32_t id = in.U32();
      GetEventBroadcast()->BroadcastEvent1(&g_evTargetCreature, EvArg('d', id));
      break;
    }
    case OP_KEY: {
      const uint8_t key = in.U8();
      c.client->OnKeyDown(key);
      c.client->OnKeyUp(key);
      break;
    }
    case OP_USE_ITEM: {
      const uint8_t bag = in.U8();
      const uint8_t row = in.U8();
      const uint8_t column = in.U8();
      CGsItemClt* items = GetGsItemClt();
      CGameUser* user = GetUser();
      if (!items || !items->GetItemOperator() || !user) break;
      STargetInfo target;
      items->GetItemOperator()->UseItemAt(user, bag, row, column, &target, true);
      break;
    }
    case OP_DROP: {
      const uint8_t bag = in.U8();
      const uint8_t row = in.U8();
      const uint8_t column = in.U8();
      const std::string name = Text(in);
      CGsItemClt* items = GetGsItemClt();
      ui::EvUiWidget* source = items && items->GetUiItem() ? items->GetUiItem()->GetSlotButton(bag, row, column) : nullptr;
      if (!source) break;
      WithWidget(name, [source](ui::EvUiWidget* widget) {
        ui::SUiEvent lift(0);
        source->m_OnDragOutList.Fire(source, &lift);
        ui::SUiEvent drag(0);
        drag.Arg1 = reinterpret_cast<uintptr_t>(source);
        widget->m_OnDragInList.Fire(widget, &drag);
      });
      SetDragSlot(SDragSlot(), nullptr);
      break;
    }
    case OP_HOVER:
      WithWidget(Text(in), [](ui::EvUiWidget* widget) { widget->ShowHint(); });
      break;
    case OP_CLICK:
      WithWidget(Text(in), [](ui::EvUiWidget* widget) {
        ui::SUiEvent click(0);
        click.Arg1 = ui::UIMB_LEFT;
        widget->OnClick(&click);
      });
      break;
    default:
      break;
  }
}

#ifdef EV_FUZZ_REPLAY
// ---- the seed programs ------------------------------------------------------------

class Program {
 public:
  Program& Tick(uint16_t ms) {
    m_bytes += U8(OP_TICK) + U16(ms);
    return *this;
  }
  Program& Event(const std::string& system, const std::string& name, const std::string& body) {
    m_bytes += U8(OP_EVENT) + Text(system) + Text(name) + Field(body);
    return *this;
  }
  Program& System(const std::string& name, uint16_t command, const std::string& body, const std::string& bits = "") {
    m_bytes += U8(OP_SYSTEM) + Text(name) + U16(command) + Text(bits) + Field(body);
    return *this;
  }
  Program& EventN(uint8_t system, uint16_t number, const std::string& body) {
    m_bytes += U8(OP_EVENT_N) + U8(system) + U16(number) + Field(body);
    return *this;
  }
  Program& SystemN(uint8_t system, uint16_t entry, const std::string& body, const std::string& bits) {
    m_bytes += U8(OP_SYSTEM_N) + U8(system) + U16(entry) + Text(bits) + Field(body);
    return *this;
  }
  Program& Stage(uint16_t index, const std::string& body) {
    m_bytes += U8(OP_STAGE) + U16(index) + Field(body);
    return *this;
  }
  Program& StageBits(uint16_t index, const std::string& body, const std::string& bits) {
    m_bytes += U8(OP_STAGE_BITS) + U16(index) + Text(bits) + Field(body);
    return *this;
  }
  Program& Target(uint32_t id) {
    m_bytes += U8(OP_TARGET) + std::string(reinterpret_cast<const char*>(&id), 4);
    return *this;
  }
  Program& Key(uint8_t key) {
    m_bytes += U8(OP_KEY) + U8(key);
    return *this;
  }
  Program& UseItem(uint8_t bag, uint8_t row, uint8_t column) {
    m_bytes += U8(OP_USE_ITEM) + U8(bag) + U8(row) + U8(column);
    return *this;
  }
  Program& Drop(uint8_t bag, uint8_t row, uint8_t column, const std::string& widget) {
    m_bytes += U8(OP_DROP) + U8(bag) + U8(row) + U8(column) + Text(widget);
    return *this;
  }
  Program& Hover(const std::string& widget) {
    m_bytes += U8(OP_HOVER) + Text(widget);
    return *this;
  }
  Program& Click(const std::string& widget) {
    m_bytes += U8(OP_CLICK) + Text(widget);
    return *this;
  }
  const std::string& Bytes() const { return m_bytes; }

 private:
  static std::string Text(const std::string& s) { return U8(static_cast<uint8_t>(s.size())) + s.substr(0, 255); }
  static std::string Field(const std::string& s) { return U16(static_cast<uint16_t>(s.size())) + s; }
  std::string m_bytes;
};

// The bytes (and bits) a writer left in a packet.
struct SWritten {
  std::string bytes, bits;
};
SWritten Written(const ev_base::EvMemPacket& p) {
  SWritten w;
  w.bytes.assign(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
  w.bits.assign(reinterpret_cast<const char*>(p.GetBitBuffer()), static_cast<size_t>((p.GetBitPosition() + 7) / 8));
  return w;
}

template <class T>
std::string Raw(const T& v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// A creature's grid record: its creation header and sync form, no marks, no
// action.
SWritten GridRecord(uint32_t objectId, float x, float y, int32_t npcId = kSampleNpcId) {
  LoopbackNpc npc;
  npc.objectId = objectId;
  npc.npcId = npcId;
  npc.name = "Wolf";
  npc.x = x;
  npc.y = y;
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  p.BeginWrite();
  LoopbackWriteNpcGridRecord(p, npc);
  uint32_t noMarks = 0;
  p.SerializeBits(&noMarks, 1);
  p.WriteByte(0);
  return Written(p);
}

// The skill system's damage list: the attacker, a list kind and the entries.
std::string DamageList(uint32_t attacker, uint32_t target, int count, uint32_t flags, int32_t amount) {
  std::string s = Raw(attacker) + U8(0) + U8(static_cast<uint8_t>(count));
  for (int i = 0; i < count; ++i) s += Raw(target) + Raw(flags) + Raw(static_cast<int32_t>(amount + i));
  return s;
}

std::string ItemArg(const LoopbackItem& item) {
  ev_base::EvMemPacket p;
  p.BeginWrite();
  LoopbackWriteItem(p, item);
  return Saved(p);
}

std::string Block(const std::string& saved) {
  ev_base::EvMemPacket p;
  p.BeginWrite();
  p.WriteBlock(saved.data(), static_cast<int>(saved.size()));
  return Written(p).bytes;
}

std::string RunScript(const std::string& text) {
  ev_base::EvMemPacket p;
  p.BeginWrite();
  p.WriteString(text.c_str());
  return Written(p).bytes;
}

// Event arguments as they travel.
std::string Args(const std::vector<LoopbackArg>& args) {
  ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 0);
  p.BeginWrite();
  for (const LoopbackArg& a : args) {
    switch (a.type) {
      case 'c':
      case 'b': p.WriteByte(static_cast<int>(a.number)); break;
      case 'w': p.WriteU16(static_cast<uint16_t>(a.number)); break;
      case 'f': p.WriteBytes(a.v, 4); break;
      case 'v': p.WriteBytes(a.v, 12); break;
      case 'I':
      case 'V': p.WriteBytes(&a.number, 8); break;
      case 's':
      case 'S': p.WriteString(a.text.c_str()); break;
      case 'm': p.WriteBlock(a.text.data(), static_cast<int>(a.text.size())); break;
      default: {
        const int32_t v = static_cast<int32_t>(a.number);
        p.WriteBytes(&v, 4);
        break;
      }
    }
  }
  return Written(p).bytes;
}

void WriteSeed(const std::string& folder, const char* name, const Program& program) {
  const std::string path = folder + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(program.Bytes().data(), 1, program.Bytes().size(), f) != program.Bytes().size()) {
    fprintf(stderr, "game_messages: cannot write %s\n", path.c_str());
    exit(1);
  }
  fclose(f);
}

void WriteSeeds(const std::string& folder) {
  Client& c = TheClient();
  const uint32_t user = c.userId;
  const uint32_t wolf = 0x200001;
  // Index of the stage's handlers in their registration order.
  enum { STAGE_MOVETO = 7, STAGE_BULLETIN = 10, STAGE_DATA_CHANGE = 11, STAGE_RUN_SCRIPT = 13, STAGE_RETURN = 15 };

  {
    // A creature appears, is targeted, is hit 130 times with numbers
    // floating, moves, is removed and is hit once more after.
    Program p;
    const SWritten grid = GridRecord(wolf, kSceneX + 40.0f, kSceneY);
    p.System("scene", 102, grid.bytes, grid.bits).Tick(200).Target(wolf).Tick(100);
    // Hit kind 2 (a period damage) floats at once; 65 and 65 entries.
    const uint32_t period = 2u << 6 | 1u;
    p.System("skill", 114, DamageList(user, wolf, 65, period, 10)).Tick(50);
    p.System("skill", 114, DamageList(user, wolf, 65, period | 0x20, 100)).Tick(50);
    p.System("skill", 114, DamageList(wolf, user, 3, period, 7)).Tick(500);
    p.Stage(STAGE_MOVETO, Raw(wolf) + Raw(kSceneX + 60.0f) + Raw(kSceneY) + Raw(kSceneX + 80.0f) +
                              Raw(kSceneY + 20.0f) + U8(0))
        .Tick(300);
    p.System("scene", 104, U8(1) + Raw(wolf)).Tick(4000);
    p.System("skill", 114, DamageList(user, wolf, 2, period, 5)).Tick(2500);
    WriteSeed(folder, "creature_hit_and_removed", p);
  }
  {
    // The grey wolf, which the player may attack, appears and is targeted,
    // hit and walked; it is removed while still the target, hit once more
    // after, targeted again by its old id and made anew under it.
    Program p;
    const SWritten grid = GridRecord(wolf, kSceneX + 40.0f, kSceneY, kWolfNpcId);
    p.System("scene", 102, grid.bytes, grid.bits).Tick(200).Target(wolf).Tick(100);
    const uint32_t period = 2u << 6 | 1u;
    p.System("skill", 114, DamageList(user, wolf, 5, period, 10)).Tick(100);
    p.System("skill", 114, DamageList(wolf, user, 2, period, 7)).Tick(300);
    p.Stage(STAGE_MOVETO, Raw(wolf) + Raw(kSceneX + 40.0f) + Raw(kSceneY) + Raw(kSceneX + 70.0f) +
                              Raw(kSceneY + 30.0f) + U8(0))
        .Tick(300);
    p.System("scene", 104, U8(1) + Raw(wolf)).Tick(100);
    p.System("skill", 114, DamageList(user, wolf, 1, period, 5)).Tick(100);
    p.Target(wolf).Tick(4000);
    p.System("scene", 102, grid.bytes, grid.bits).Tick(200).Target(wolf).Tick(100);
    p.System("scene", 104, U8(0) + Raw(wolf)).Tick(2000);
    WriteSeed(folder, "attackable_target_removed", p);
  }
  {
    // A trade with a creature in sight: the other side's item arrives and
    // the window holds it; it is hovered while the server takes it back and
    // sends it again, locks come and go, the bags are refreshed under the
    // window and the server cancels the trade with the item still held. The
    // player also drags two bag items onto the window's own slots (the
    // offer is a request, which this client has no session to send: they
    // stay in the bags) and the server changes them.
    LoopbackItemState items;
    items.Start();
    ev_base::EvMemPacket container;
    container.BeginWrite();
    LoopbackWriteContainer(container, items.bags, LoopbackItemCds());
    const uint32_t trader = 0x200002;
    Program p;
    p.Event("item", "sev_item_refresh_container", Block(Saved(container))).Tick(100);
    const SWritten grid = GridRecord(trader, kSceneX + 20.0f, kSceneY, kSampleNpcId);
    p.System("scene", 102, grid.bytes, grid.bits).Tick(100);
    p.Event("business", "s2c_request_trade", Raw(trader)).Tick(100);
    p.Event("business", "s2c_begin_trade", Raw(trader)).Tick(100);
    const std::string own0 = "layWorld.frmTrade.btnOwn0", own1 = "layWorld.frmTrade.btnOwn1";
    const std::string other0 = "layWorld.frmTrade.btnOther0";
    p.Drop(0, 0, 1, own0).Hover(own0).Drop(0, 0, 0, own1).Hover(own1);
    LoopbackItem offered = items.bags[0].items[{0, 0}];
    offered.serial = 0x300001;
    p.Event("business", "s2c_add_trade_item", Block(ItemArg(offered))).Tick(100).Hover(other0);
    LoopbackItem changed = items.bags[0].items[{0, 1}];
    changed.count = 2;
    p.Event("item", "sev_bag_item_update", U8(0) + U8(0) + U8(0) + U8(1) + Block(ItemArg(changed))).Hover(own0);
    p.Event("item", "sev_bag_item_removed", U8(0) + U8(0) + U8(1)).Hover(own0).Tick(100);
    p.Event("business", "s2c_change_trade_money", Raw(uint32_t{500})).Event("business", "s2c_other_lock_trade", "");
    p.Event("business", "s2c_del_trade_item", Raw(offered.serial)).Hover(other0);
    p.Event("business", "s2c_other_unlock_trade", "");
    p.Event("business", "s2c_add_trade_item", Block(ItemArg(offered))).Hover(other0);
    p.Click("layWorld.frmTrade.btnLock").Event("business", "s2c_lock_trade", "").Tick(100);
    ev_base::EvMemPacket empty;
    empty.BeginWrite();
    LoopbackWriteContainer(empty, LoopbackStartingBags(), LoopbackItemCds());
    p.Event("item", "sev_item_refresh_container", Block(Saved(empty))).Hover(own1).Hover(other0);
    p.Event("business", "s2c_cancel_trade", "").Hover(other0).Hover(own1).Tick(1000);
    WriteSeed(folder, "trade_window_items", p);
  }
  {
    // Items arrive, the bag window opens over them, one is updated, one
    // removed, one used and the container refreshed empty.
    LoopbackItemState items;
    items.Start();
    ev_base::EvMemPacket container;
    container.BeginWrite();
    LoopbackWriteContainer(container, items.bags, LoopbackItemCds());
    ev_base::EvMemPacket equipment;
    equipment.BeginWrite();
    LoopbackWriteEquipment(equipment, items.equipment);
    Program p;
    p.Event("item", "sev_item_refresh_container", Block(Saved(container)))
        .Event("item", "sev_item_refresh_equipment", Block(Saved(equipment)))
        .Tick(100)
        .Key('B')
        .Key('I')
        .Tick(100);
    LoopbackItem potions = items.bags[0].items[{0, 1}];
    potions.count = 3;
    p.Event("item", "sev_bag_item_update", U8(0) + U8(0) + U8(0) + U8(1) + Block(ItemArg(potions))).Tick(100);
    p.Event("item", "sev_bag_item_removed", U8(0) + U8(0) + U8(0)).Tick(100);
    p.UseItem(0, 0, 1).Tick(100).UseItem(0, 0, 0).Tick(100);
    p.Event("item", "sev_bag_item_added", U8(0) + U8(0) + U8(0) + U8(0) + Block(ItemArg(items.bags[0].items[{0, 0}])));
    p.Event("item", "sev_bag_item_removed", U8(0) + U8(0) + U8(1)).Tick(100);
    ev_base::EvMemPacket empty;
    empty.BeginWrite();
    LoopbackWriteContainer(empty, LoopbackStartingBags(), LoopbackItemCds());
    p.Event("item", "sev_item_refresh_container", Block(Saved(empty))).Tick(1000);
    WriteSeed(folder, "items_under_open_bag", p);
  }
  {
    // Windows holding a bag item while the server changes it: the mail's
    // attachment, the gem pick-off, enchant and smithing slots; each item is
    // updated, hovered, removed or swept by a container refresh, hovered
    // again, and the window's button pressed.
    LoopbackItemState items;
    items.Start();
    items.AddDialogSamples();
    ev_base::EvMemPacket container;
    container.BeginWrite();
    LoopbackWriteContainer(container, items.bags, LoopbackItemCds());
    Program p;
    p.Event("item", "sev_item_refresh_container", Block(Saved(container))).Tick(100);
    auto update = [&](uint8_t row, uint8_t column, uint8_t count) {
      LoopbackItem changed = items.bags[0].items[{row, column}];
      changed.count = count;
      p.Event("item", "sev_bag_item_update", U8(0) + U8(0) + U8(row) + U8(column) + Block(ItemArg(changed)));
    };
    const std::string mailSlot = "layWorld.frmMail.frmSendMail.btnItem";
    p.Event("mail", "EV_S2C_UserViewMail", Raw(uint32_t{77})).Click("layWorld.frmMail.btnSend").Tick(100);
    p.Drop(0, 0, 1, mailSlot).Hover(mailSlot);
    update(0, 1, 3);
    p.Hover(mailSlot).Event("item", "sev_bag_item_removed", U8(0) + U8(0) + U8(1)).Hover(mailSlot);
    p.Click("layWorld.frmMail.frmSendMail.btMailSend").Click("layWorld.frmMail.frmSendMail.btMailCancel").Tick(100);
    const std::string gemSlot = "layWorld.frmGemmyPickOff.btItem";
    p.Event("item", "sev_soul_gemmypickoff_show", Raw(uint32_t{0})).Drop(0, 0, 0, gemSlot).Hover(gemSlot);
    update(0, 0, 1);
    p.Hover(gemSlot).Event("item", "sev_bag_item_removed", U8(0) + U8(0) + U8(0)).Hover(gemSlot).Tick(100);
    const std::string enchantSlot = "layWorld.frmMakeStone.btStoneLeft";
    p.Event("item", "sev_item_enchant_show", Raw(uint32_t{0})).Drop(0, 2, 2, enchantSlot).Hover(enchantSlot);
    update(2, 2, 1);
    p.Hover(enchantSlot).Tick(100);
    const std::string smithSlot = "layWorld.frmCreate.btCreateLeft";
    p.Event("item", "sev_item_smithing_show", Raw(uint32_t{0})).Drop(0, 0, 2, smithSlot).Hover(smithSlot);
    ev_base::EvMemPacket empty;
    empty.BeginWrite();
    LoopbackWriteContainer(empty, LoopbackStartingBags(), LoopbackItemCds());
    p.Event("item", "sev_item_refresh_container", Block(Saved(empty))).Hover(smithSlot).Hover(enchantSlot);
    p.Click("layWorld.frmCreate.btOKCreate").Click("layWorld.frmMakeStone.btOK").Tick(1000);
    WriteSeed(folder, "items_under_open_windows", p);
  }
  {
    // The stage's own messages: a bulletin, a data change, a script, a
    // refused return to the character selection and a bulletin after it.
    Program p;
    p.Stage(STAGE_BULLETIN, RunScript("fuzz bulletin") + U16(1) + Raw(0xFFFF0000u)).Tick(500);
    p.StageBits(STAGE_DATA_CHANGE, std::string(64, '\0'), std::string(4, '\0')).Tick(100);
    p.Stage(STAGE_RUN_SCRIPT, RunScript("GetBaseHp(10)")).Tick(100);
    p.Stage(STAGE_RETURN, U8(0)).Tick(100).Stage(STAGE_BULLETIN, RunScript("after")).Tick(100);
    WriteSeed(folder, "stage_messages", p);
  }
  {
    // Scripts naming tiles and places of the player at the int limits: the
    // moves are refused or go far off the map, the distances held at the
    // int range; the player comes back at the end.
    Program p;
    const std::string id = std::to_string(user);
    const std::string calls[] = {
        "TransferTo(" + id + ",2147483647,0)",         "TransferTo(" + id + ",-2147483648,-2147483648)",
        "GetPosDistanceGrid(" + id + ",2147483647,-2147483648)", "FindTargetNpc(" + id + ",101,2147483647,0)",
        "SetPosition(" + id + ",2147483647,-2147483648)", "GetCrePosX(" + id + ")",
        "SetPosition(" + id + ",127,122)",
    };
    for (const std::string& call : calls) p.Stage(STAGE_RUN_SCRIPT, RunScript(call)).Tick(300);
    WriteSeed(folder, "script_far_tiles", p);
  }
  {
    // The presentation's events to the listeners, on the player and a
    // creature that then leaves.
    Program p;
    const SWritten grid = GridRecord(LOOPBACK_PRESENT_CREATURE_ID, kSceneX - 30.0f, kSceneY + 10.0f);
    p.System("scene", 102, grid.bytes, grid.bits).Tick(100);
    for (const LoopbackSentEvent& e : LoopbackPresentEvents()) p.Event("", e.name, Args(e.args)).Tick(100);
    p.Target(LOOPBACK_PRESENT_CREATURE_ID).System("scene", 104, U8(1) + Raw(uint32_t(LOOPBACK_PRESENT_CREATURE_ID)));
    p.Tick(4000);
    WriteSeed(folder, "present_events", p);
  }
  {
    // Every command of every game system, and every event the server may
    // send, once each with a short body of zeros.
    const std::string zeros(8, '\0');
    const std::string bit(1, '\0');
    CGameSystemMgr* systems = CGameSystemMgr::GetCurrent();
    Program p;
    int records = 0, part = 0;
    auto flush = [&](bool last) {
      if (records < 400 && !last) return;
      char name[48];
      snprintf(name, sizeof name, "each_command_%d", part++);
      WriteSeed(folder, name, p);
      p = Program();
      records = 0;
    };
    for (size_t i = 0; i < systems->GetSystems().size(); ++i) {
      const size_t entries = systems->GetSystems()[i]->GetChannel().GetEntries().size();
      for (size_t e = 0; e < entries; ++e) {
        p.SystemN(static_cast<uint8_t>(i), static_cast<uint16_t>(e), zeros, bit);
        ++records;
        flush(false);
      }
    }
    p.Tick(1000);
    flush(true);
    part = 0;
    for (size_t n = 0; n < c.events.size(); ++n) {
      p.EventN(0, static_cast<uint16_t>(n), zeros);
      if (++records < 400) continue;
      char name[48];
      snprintf(name, sizeof name, "each_event_%d", part++);
      WriteSeed(folder, name, p);
      p = Program();
      records = 0;
    }
    p.Tick(1000);
    char name[48];
    snprintf(name, sizeof name, "each_event_%d", part);
    WriteSeed(folder, name, p);
  }
}
#endif

// One run of the program; with `trace`, what each record left: creatures,
// objects, floating numbers, windows that differ from the entry's, the stage
// and whether there is a player.
void RunProgram(Client& c, const uint8_t* data, size_t size, std::vector<int>* trace) {
  EnterGame(c);
  evfuzz::Reader in(data, size);
  uint32_t tickedMs = 0;
  // With EV_FUZZ_LOG, how far the program went: a line a record.
  static const bool show = getenv("EV_FUZZ_LOG") != nullptr;
  for (int records = 0; records < kMaxRecords && !in.Empty(); ++records) {
    RunRecord(c, in, &tickedMs);
    if (!show && !trace) continue;
    CGameWorld* world = GetGameWorld();
    const int windows = ChangedWindows(false);
    CGameStage* stage = c.client->GetCurrentStage();
    if (trace) {
      trace->insert(trace->end(), {world->GetCreatureCount(), world->GetObjectCount(),
                                   GetDynamicNumber()->GetNodeCount(), windows, stage ? stage->GetName()[3] : 0,
                                   GetUser() ? 1 : 0});
    }
    if (show)
      fprintf(stderr, "game_messages: record %d: %d creatures, %d windows, %d floating numbers, stage %s, %u ms\n",
              records, world->GetCreatureCount(), windows, GetDynamicNumber()->GetNodeCount(),
              stage ? stage->GetName() : "none", tickedMs);
  }
  LeaveGame(c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef EV_FUZZ_REPLAY
  if (const char* folder = getenv("EV_FUZZ_GAME_SEEDS")) {
    WriteSeeds(folder);
    exit(0);
  }
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Client& c = TheClient();
#ifdef EV_FUZZ_REPLAY
  // The replay runs each input twice: the second run must go as the first,
  // or something of the first outlived it.
  std::vector<int> first, second;
  RunProgram(c, data, size, &first);
  RunProgram(c, data, size, &second);
  if (first != second) {
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    fprintf(stderr, "game_messages: the second run differs from the first at record %zu\n", at / 6);
    abort();
  }
#else
  RunProgram(c, data, size, nullptr);
#endif
  return 0;
}
