#include "gs_order/gs_order_clt.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/math/evm_vertex.h"
#include "client_events.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_slider.h"

namespace {

template <class... A>
void Line(const char* format, A... args) {
  if (ev_base::EvLog* log = RootLog()) log->Error(format, args...);
}

template <class T>
bool Get(ev_base::EvMemPacket* packet, T& value) {
  return packet && packet->ReadBytes(&value, static_cast<int>(sizeof value));
}

void OrderNotice(const char* key) { ChatSystemMessage(LanFind(key), 17, CHANNEL_SYSTEM, nullptr, nullptr); }

template <class T>
void Drop(T*& widget) {
  if (widget && ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) widget->Release();
  widget = nullptr;
}

CPresentScene* Scene() {
  CPresent* present = GetPresent();
  return present ? present->GetScene() : nullptr;
}

uint32_t Slot(const OrderNode* node, int32_t key) {
  auto it = node->objects.find(key);
  return it == node->objects.end() ? 0u : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(it->second));
}
void SetSlot(OrderNode* node, int32_t key, uint32_t id) {
  node->objects[key] = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

float GroundZ(CPresentScene* scene, float x, float y, float fallback) {
  float height = fallback;
  if (scene && scene->GetGroundHeight(x, y, height, false)) return height;
  return fallback;
}

// Moves the effect kept in the node's slot to the node, or adds it there.
void PlaceNodeEffect(CPresentScene* scene, OrderNode* node, int32_t slot, const std::string& name) {
  if (!scene || name.empty()) return;
  if (CSceneEffect* effect = scene->GetEffect(name.c_str(), Slot(node, slot))) {
    effect->m_vPos = node->position;
    effect->SetPosition(node->position.x, node->position.y, node->position.z);
    return;
  }
  SetSlot(node, slot, scene->AddEffect(name.c_str(), 1, node->position, node->direction, false));
}

void RemoveNodeEffect(CPresentScene* scene, OrderNode* node, int32_t slot, const std::string& name) {
  const uint32_t id = Slot(node, slot);
  // Id 0 would remove every effect of that name.
  if (scene && id != 0 && !name.empty()) scene->RemoveEffect(name.c_str(), id);
  SetSlot(node, slot, 0);
}

void DestroyActor(EV_ActorInstance*& actor) {
  if (!actor) return;
  actor->Unlink();
  if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(actor);
  actor = nullptr;
}

// The link point of the creature's model: the template's name, else the
// model's hit point, else "root".
std::string LinkPointName(const COrderBase& base, CPresentCreature* creature) {
  if (!base.linkKind.empty()) return base.linkKind;
  if (creature && creature->m_pModel && !creature->m_pModel->hitPoint.empty()) return creature->m_pModel->hitPoint;
  return "root";
}

EvVector3 LinkPointWorld(EV_ActorInstance* graph, const std::string& name) {
  const EvMatrix43& world = graph->GetWorldMatrix();
  if (const EvMatrix43* local = graph->FindLinkPoint(name.c_str())) {
    EvMatrix43 out;
    local->Multiply(out, world);
    return out.row[3];
  }
  return world.row[3];
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemOrderClt, CGsOrder, 0, nullptr)

CGameSystemOrderClt::CGameSystemOrderClt() : m_Sender(this) {
  m_pRemoteSender = &m_Sender;
  m_player = []() { return GetUser(); };
}

CGameSystemOrderClt::~CGameSystemOrderClt() {
  ReleaseWidgets();
  for (auto& entry : m_orders) DeleteOrder(entry.second.order.release(), &entry.second);
  m_orders.clear();
  if (m_pPreview) DeleteOrder(m_pPreview, nullptr);
  m_pPreview = nullptr;
  m_pRemoteSender = nullptr;
}

CGameSystemOrderClt* FindGsOrderClt() {
  return FindGameSystemAs<CGameSystemOrderClt>("order");
}

bool IsOrderPlacing() {
  CGameSystemOrderClt* orders = FindGsOrderClt();
  return orders && orders->IsPlacing();
}

COrderBase* FindOrderOfItem(int32_t itemId) {
  CGsOrder* orders = FindGameSystemAs<CGsOrder>("order");
  return orders ? orders->FindOrder(itemId) : nullptr;
}

bool CGameSystemOrderClt::Init(ev_base::EvIni* ini) {
  if (!InitShared(ini)) return false;
  RegisterCmd(MSG_ORDER_UPDATE, this, &CGameSystemOrderClt::OnMsgOrderUpdate, "s2c_order_update", "");
  RegisterCmd(MSG_ORDER_RESPONSE, this, &CGameSystemOrderClt::OnMsgOrderResponse, "s2c_order_response", "");
  if (!m_bSubscribed && g_pEvBase && GetEventBroadcast()) {
    GetEventBroadcast()->Subscribe(&g_evUseItemOrder, this, EV_HANDLER(&CGameSystemOrderClt::OnUseItemOrder));
    m_bSubscribed = true;
  }
  SetTimer(ORDER_TIMER, ORDER_TIMER_MS);
  return BindWidgets();
}

bool CGameSystemOrderClt::BindWidgets() {
  using game_setting::Find;
  ReleaseWidgets();
  if (!Find("layWorld.OrderRelease", &m_pForm) || !Find("layWorld.OrderRelease.Ok", &m_pOk) ||
      !Find("layWorld.OrderRelease.Cancel", &m_pCancel) || !Find("layWorld.OrderRelease.Scale", &m_pSlider))
    return false;
  m_bindings.Bind(m_pOk->m_OnLClick, ui::UiHandler(&CGameSystemOrderClt::OnClickOk, this));
  m_bindings.Bind(m_pCancel->m_OnLClick, ui::UiHandler(&CGameSystemOrderClt::OnClickCancel, this));
  m_bindings.Bind(m_pSlider->m_OnUpdateValue, ui::UiHandler(&CGameSystemOrderClt::OnScaleChanged, this));
  m_pSlider->SetRange(0, 200, 100);
  SetScale(static_cast<float>(m_pSlider->GetValue()) / 100.0f);
  m_pForm->Hide();
  return true;
}

void CGameSystemOrderClt::ReleaseWidgets() {
  m_bindings.UnbindAll();
  Drop(m_pForm);
  Drop(m_pOk);
  Drop(m_pCancel);
  Drop(m_pSlider);
}

COrder* CGameSystemOrderClt::FindOrderInstance(int32_t orderId) {
  auto it = m_orders.find(orderId);
  return it == m_orders.end() ? nullptr : it->second.order.get();
}

const std::map<std::pair<int32_t, int32_t>, EV_ActorInstance*>* CGameSystemOrderClt::GetLinkActors(
    int32_t orderId) const {
  auto it = m_orders.find(orderId);
  return it == m_orders.end() ? nullptr : &it->second.links;
}

void CGameSystemOrderClt::SetScale(float scale) {
  if (!(scale >= 0.5f)) scale = 0.5f;  // NaN too
  if (scale > 1.5f) scale = 1.5f;
  m_fScale = scale;
}

void CGameSystemOrderClt::OnScaleChanged(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pSlider) SetScale(static_cast<float>(m_pSlider->GetValue()) / 100.0f);
}

void CGameSystemOrderClt::OnClickOk(ui::EvUiWidget*, ui::SUiEvent*) { ConfirmPlacement(); }
void CGameSystemOrderClt::OnClickCancel(ui::EvUiWidget*, ui::SUiEvent*) { CancelPlacement(); }

void CGameSystemOrderClt::ShowOrderError(int32_t code) {
  static const char* const kKeys[] = {nullptr,
                                      "msg_order_err_unknown",
                                      "msg_order_err_notfound",
                                      "msg_order_err_levellow",
                                      "msg_order_err_noteam",
                                      "msg_order_err_noraid",
                                      "msg_order_err_invalidpos",
                                      "msg_order_err_create_multi"};
  if (code < 1 || code > 7) return;
  OrderNotice(kKeys[code]);
}

bool CGameSystemOrderClt::SendRelease(uint8_t mode, uint32_t serial, const EvVector3& facing, float scale) {
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  packet.WriteBytes(&mode, 1);
  packet.WriteBytes(&serial, 4);
  packet.WriteBytes(&facing.x, 4);
  packet.WriteBytes(&facing.y, 4);
  packet.WriteBytes(&facing.z, 4);
  packet.WriteBytes(&scale, 4);
  return ProcessRemoteEvent1(0, &g_evC2SRealeaseOrder, EvArg('m', static_cast<const void*>(&packet)));
}

// ---- using an order item ----

void CGameSystemOrderClt::OnUseItemOrder(CItemInstance* item, int32_t preview) {
  CGameUser* player = m_player();
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!player || !itemClass) return;
  const int32_t code = CanUseOrder(player, itemClass->m_ID);
  if (code != ORDER_USE_OK) {
    ShowOrderError(code);
    return;
  }
  if (m_bPlacing) {
    OrderNotice("msg_adjust_order_error");
    return;
  }
  if (FindOrder(itemClass->m_ID)) UseOrderItem(item, preview != 0);
}

void CGameSystemOrderClt::UseOrderItem(CItemInstance* item, bool preview) {
  CGameUser* player = m_player();
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!player || !itemClass) return;
  if (!preview) {
    SendRelease(0, item->m_Serial, player->m_direction, m_fScale);
    return;
  }
  COrderBase* base = FindOrder(itemClass->m_ID);
  if (!base) return;
  // A preview left from a failed start goes before a new one is made.
  if (m_pPreview) DeleteOrder(m_pPreview, nullptr);
  m_nPlacingTemplate = base->id;
  m_pPreview = new COrder(base->Clone());
  const int32_t code = m_pPreview->Join(player, true, m_fScale, false);
  if (code != ORDER_JOIN_OK) {
    // Broken template data: nothing to place, so the preview goes too.
    ShowOrderError(code);
    DeleteOrder(m_pPreview, nullptr);
    m_pPreview = nullptr;
    m_nPlacingTemplate = 0;
    return;
  }
  m_bPlacing = true;
  m_dwPlacingSerial = item->m_Serial;
  UpdatePreview();
  if (m_pForm) m_pForm->Show();
}

void CGameSystemOrderClt::Update(int32_t) {
  if (m_nPlacingTemplate != 0 && m_pPreview) UpdatePreview();
}

void CGameSystemOrderClt::UpdatePreview() {
  CGameUser* player = m_player();
  if (!player || !m_pPreview || !m_pPreview->m_pTemplate) return;
  COrderBase* base = m_pPreview->m_pTemplate;
  if (OrderNode* first = base->FindNode(1)) {
    first->occupant = static_cast<uint32_t>(player->GetObjectId());
    first->position = player->m_position;
    first->direction = player->m_direction;
  }
  m_pPreview->Layout(m_fScale);
  CPresentScene* scene = Scene();
  for (OrderNode* node = base->FirstNode(); node; node = node->next) {
    node->position.z = GroundZ(scene, node->position.x, node->position.y, node->position.z);
    PlaceNodeEffect(scene, node, NODE_EFFECT_SLOT, base->nodeEffect);
  }
}

void CGameSystemOrderClt::EndPlacing() {
  if (m_pPreview) DeleteOrder(m_pPreview, nullptr);
  m_pPreview = nullptr;
  m_nPlacingTemplate = 0;
  m_dwPlacingSerial = 0;
  m_bPlacing = false;
  if (m_pForm) m_pForm->Hide();
}

void CGameSystemOrderClt::ConfirmPlacement() {
  CGameUser* player = m_player();
  if (!player) return;
  SendRelease(1, m_dwPlacingSerial, player->m_direction, m_fScale);
  EndPlacing();
}

void CGameSystemOrderClt::CancelPlacement() {
  if (!m_player()) return;
  EndPlacing();
}

// ---- orders in view ----

COrder* CGameSystemOrderClt::CreateOrder(int32_t templateId) {
  COrderBase* base = FindTemplate(templateId);
  return base ? new COrder(base->Clone()) : nullptr;
}

void CGameSystemOrderClt::DeleteOrder(COrder* order, SOrderView* view) {
  if (view)
    for (auto& link : view->links) DestroyActor(link.second);
  if (!order) return;
  CPresentScene* scene = Scene();
  if (COrderBase* base = order->m_pTemplate) {
    for (OrderNode* node = base->FirstNode(); node; node = node->next) {
      // The handle was made under one of the two names.
      const uint32_t id = Slot(node, NODE_EFFECT_SLOT);
      if (scene && id != 0) {
        if (!base->effect.empty()) scene->RemoveEffect(base->effect.c_str(), id);
        if (!base->nodeEffect.empty()) scene->RemoveEffect(base->nodeEffect.c_str(), id);
      }
      SetSlot(node, NODE_EFFECT_SLOT, 0);
      RemoveNodeEffect(scene, node, ACTIVE_EFFECT_SLOT, base->activeEffect);
    }
  }
  delete order;
}

void CGameSystemOrderClt::RemoveOrder(int32_t orderId) {
  auto it = m_orders.find(orderId);
  if (it == m_orders.end()) return;
  DeleteOrder(it->second.order.release(), &it->second);
  m_orders.erase(it);
}

bool CGameSystemOrderClt::ReadBody(COrder* order, int32_t orderId, ev_base::EvMemPacket* packet) {
  COrderBase* base = order->m_pTemplate;
  if (!base || !packet) return false;
  struct SNodeState {
    uint32_t occupant;
    EvVector3 position, direction;
  };
  std::vector<SNodeState> saved;
  for (OrderNode* node = base->FirstNode(); node; node = node->next)
    saved.push_back({node->occupant, node->position, node->direction});
  const int32_t savedId = order->m_orderId, savedValue = order->m_state, savedTemplate = base->id;
  const bool read = order->SerializeResolving(*packet);
  if (read && order->m_orderId == orderId && base->id == savedTemplate) return true;
  if (read)
    Line("CGameSystemOrderClt: order body of %d names order %d of template %d\n", orderId, order->m_orderId, base->id);
  else
    Line("CGameSystemOrderClt: order body of %d is cut short\n", orderId);
  order->m_orderId = savedId;
  order->m_state = savedValue;
  base->id = savedTemplate;
  size_t i = 0;
  for (OrderNode* node = base->FirstNode(); node; node = node->next, ++i) {
    node->occupant = saved[i].occupant;
    node->position = saved[i].position;
    node->direction = saved[i].direction;
  }
  return false;
}

int32_t CGameSystemOrderClt::OnMsgOrderUpdate(ev_base::EvMemPacket* packet) {
  uint8_t kind = 0;
  if (!Get(packet, kind)) return 0;
  if (kind == 1) {
    int32_t templateId = 0, orderId = 0;
    if (!Get(packet, templateId) || !Get(packet, orderId)) return 0;
    if (COrder* order = FindOrderInstance(orderId)) {
      ReadBody(order, orderId, packet);
      return 0;
    }
    COrder* order = CreateOrder(templateId);
    if (!order) {
      Line("CGameSystemOrderClt: order %d of unknown template %d\n", orderId, templateId);
      return 0;
    }
    order->m_orderId = orderId;
    if (!ReadBody(order, orderId, packet)) {
      delete order;
      return 0;
    }
    m_orders[orderId].order.reset(order);
  } else if (kind == 2) {
    int32_t orderId = 0;
    if (Get(packet, orderId)) RemoveOrder(orderId);
  } else if (kind == 3) {
    int32_t orderId = 0;
    if (!Get(packet, orderId)) return 0;
    COrder* order = FindOrderInstance(orderId);
    if (order && ReadBody(order, orderId, packet)) RefreshNodeEffects(order);
  }
  return 0;
}

int32_t CGameSystemOrderClt::OnMsgOrderResponse(ev_base::EvMemPacket* packet) {
  int32_t code = 0;
  if (Get(packet, code)) ShowOrderError(code);
  return 0;
}

void CGameSystemOrderClt::RefreshNodeEffects(COrder* order) {
  CGameUser* player = m_player();
  COrderBase* base = order ? order->m_pTemplate : nullptr;
  if (!player || !base) return;
  CTeamBase* group = nullptr;
  if (GetCreatureTeam(player, &group) == TEAM_KIND_NONE || !group) return;
  OrderNode* first = base->FindNode(1);
  CGameCreature* leader = first ? FindWorldCreature(first->occupant) : nullptr;
  if (!leader || !leader->IsUser()) return;
  std::vector<CTeamMbr*> members;
  CollectTeamMembers(group, members);
  bool member = false;
  for (CTeamMbr* m : members) member = member || (m && m->GetName() == leader->GetData().m_name);
  if (!member) return;
  CPresentScene* scene = Scene();
  for (OrderNode* node = base->FirstNode(); node; node = node->next) {
    node->position.z = GroundZ(scene, node->position.x, node->position.y, node->position.z);
    if (node->occupant) {
      RemoveNodeEffect(scene, node, NODE_EFFECT_SLOT, base->effect);
      PlaceNodeEffect(scene, node, ACTIVE_EFFECT_SLOT, base->activeEffect);
    } else {
      PlaceNodeEffect(scene, node, NODE_EFFECT_SLOT, base->effect);
      RemoveNodeEffect(scene, node, ACTIVE_EFFECT_SLOT, base->activeEffect);
    }
  }
}

void CGameSystemOrderClt::OnTimer(int32_t) {
  CGameUser* player = m_player();
  if (!player) return;
  for (auto& entry : m_orders) RefreshNodeEffects(entry.second.order.get());
  std::vector<int32_t> gone;
  for (auto& entry : m_orders) {
    COrder* order = entry.second.order.get();
    if (!order->m_pTemplate || order->HasOccupant(static_cast<uint32_t>(player->GetObjectId()))) continue;
    for (OrderNode* node = order->m_pTemplate->FirstNode(); node; node = node->next)
      if (node->occupant && (!FindWorldCreature(node->occupant))) {
        gone.push_back(entry.first);
        break;
      }
  }
  for (int32_t id : gone) RemoveOrder(id);
}

// ---- link actors ----

void CGameSystemOrderClt::PlaceLinkActor(EV_ActorInstance* actor, const COrderBase& base, uint32_t a, uint32_t b) {
  CPresent* present = GetPresent();
  CPresentCreature* ca = present ? present->FindPresentCreature(a) : nullptr;
  CPresentCreature* cb = present ? present->FindPresentCreature(b) : nullptr;
  if (!ca || !cb || !ca->GetActor() || !cb->GetActor()) return;
  const EvVector3 pb = LinkPointWorld(cb->GetActor(), LinkPointName(base, cb));
  const EvVector3 pa = LinkPointWorld(ca->GetActor(), LinkPointName(base, ca));
  const EvVector3 d(pb.x - pa.x, pb.y - pa.y, pb.z - pa.z);
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float unit = base.linkLength != 0 ? static_cast<float>(base.linkLength) : 100.0f;
  actor->SetScale(1.0f, distance / unit, 1.0f);
  actor->UpdateMatrices();
  const EvVector3 position = actor->GetWorldMatrix().row[3];
  const EvVector3 towards(pb.x - position.x, pb.y - position.y, pb.z - position.z);
  // Holders on one spot (or placed wild) give the link no way to turn: it
  // stays as its link to the first holder puts it.
  EvVector3 along = towards;
  if (!EvVector3_TryNormalize(along)) return;
  const EvVector3 up(0.0f, 0.0f, 1.0f);
  EvMatrix43 world;
  EvMatrix43_Orient(world, position, &towards, &up, EvVector3(1.0f, actor->GetWorldScale().y, 1.0f));
  actor->SetWorldMatrix(world);
}

void CGameSystemOrderClt::RenderLinks(ev_graph::EvgDevice* device, int32_t pass) {
  CPresent* present = GetPresent();
  if (!present) return;
  for (auto& entry : m_orders) {
    COrder* order = entry.second.order.get();
    COrderBase* base = order ? order->m_pTemplate : nullptr;
    if (!base || order->CountOccupied() <= 1) continue;
    for (const SOrderLink& link : base->links) {
      OrderNode* a = base->FindNode(link.first);
      OrderNode* b = base->FindNode(link.second);
      if (!a || !b || !a->occupant || !b->occupant) continue;
      CPresentCreature* ca = present->FindPresentCreature(a->occupant);
      CPresentCreature* cb = present->FindPresentCreature(b->occupant);
      if (!ca || !cb || !ca->GetActor()) continue;
      EV_ActorInstance*& actor = entry.second.links[{link.first, link.second}];
      if (!actor) {
        EvEngineActor* engine = EvEngineActor_Get();
        EV_ObjectInst* made = engine ? engine->CreateInstance(EV_DATA_ACTOR, base->linkEffect.c_str()) : nullptr;
        actor = dynamic_cast<EV_ActorInstance*>(made);
        if (!actor) {
          if (made) engine->DestroyInstance(made);
          Line("Cannot Create Actor %s\n", base->linkEffect.c_str());
          continue;
        }
        if (!actor->Create(EvGraph_GetDevice(), nullptr)) {
          DestroyActor(actor);
          continue;
        }
        if (!actor->LinkTo(ca->GetActor(), LinkPointName(*base, ca).c_str()) ||
            !actor->PlayPose("effect", true, 1.0f, false, false, false)) {
          DestroyActor(actor);
          Line("Order link effect link %s error.", base->linkKind.c_str());
          continue;
        }
      }
      PlaceLinkActor(actor, *base, a->occupant, b->occupant);
      if (device) actor->Render(device, pass);
    }
  }
}
