#include "gs_stall/gs_stall_clt.h"

#include "base/core/ev_mem_packet.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_stall/stall_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"

namespace {

const EvClassHandlerEntry kStallHandlers[] = {
    {&g_evSevRefreshStall, EV_HANDLER(&CGSStallClt::Event_RefreshStall)},
    {&g_evSevViewStallTalk, EV_HANDLER(&CGSStallClt::Event_ViewStallTalk)},
    {nullptr, EvEventHandler()},
};

void Notice(const char* text) { ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr); }

uint32_t LocalPlayerId() {
  CGameUser* user = GetUser();
  return user ? static_cast<uint32_t>(user->GetObjectId()) : 0;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGSStallClt, CGSStall, 0, kStallHandlers)

CGSStallClt::CGSStallClt() : m_Sender(this) { m_pRemoteSender = &m_Sender; }

CGSStallClt::~CGSStallClt() { m_pRemoteSender = nullptr; }

bool CGSStallClt::CanStall(CGameCreature* creature) {
  if (CGSStall::CanStall(creature)) return true;
  if (creature) Notice(m_strLastAnswer.c_str());
  return false;
}

uint32_t CGSStallClt::GetSloganColor(uint32_t stallId) const {
  return IsStallViewed(stallId) ? m_dwSloganColorViewed : m_dwSloganColorUnviewed;
}

bool CGSStallClt::OpenStall(uint32_t objectId) {
  CGameUser* user = GetUser();
  CGameCreature* creature = FindWorldCreature(objectId);
  // Relation 1 is a creature the player may attack.
  if (!user || !creature || creature->IsDead() || creature == user ||
      user->GetRelation(static_cast<int32_t>(objectId)) == 1)
    return false;
  if (!creature->m_stallState) {
    Notice(LanFind("msg_stall12"));
    return false;
  }
  if (user->IsDead()) {
    Notice(LanFind("msg_u_have_dead"));
    return false;
  }
  m_viewed.insert(creature->m_stallId);
  return ProcessRemoteEvent1(0, &g_evCevViewOtherStall, EvArg('d', objectId));
}

int32_t CGSStallClt::GetTradeBanInterval() { return g_nForbidTradeInterval; }

void CGSStallClt::Event_RefreshStall(uint32_t holder, ev_base::EvMemPacket* record) {
  SStall& stall = holder != 0 && holder == LocalPlayerId() ? m_ownStall : m_viewedStall;
  if (!record) {
    stall.Clear();
    return;
  }
  record->BeginRead();
  // The record clears itself when it does not read.
  stall.Serialize(record);
}

void CGSStallClt::Event_ViewStallTalk(uint32_t holder, ev_base::EvMemPacket* record) {
  SStallTalkPage& page = holder != 0 && holder == LocalPlayerId() ? m_ownTalk : m_viewedTalk;
  if (!record) {
    page.Clear();
    return;
  }
  record->BeginRead();
  page.Serialize(record);
}

CGSStallClt* FindGsStallClt() {
  return FindGameSystemAs<CGSStallClt>("stall");
}
