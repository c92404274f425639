#include "gs_stall/gs_stall_clt.h"
#include "gs_stall/ui_stall.h"
#include "shared/misc/typed_formatter.h"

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
    {&g_evSevStallTradeHistory, EV_HANDLER(&CGSStallClt::Event_TradeHistory)},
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

bool CGSStallClt::Init(ev_base::EvIni* ini) {
  if (!CGSStall::Init(ini)) return false;
  // The feature switched off builds no windows.
  if (m_nOpenFlag == 0) return true;
  if (!m_pStallWindow) m_pStallWindow.reset(new CUiStall());
  if (!m_pViewWindow) m_pViewWindow.reset(new CUiStallView());
  return m_pStallWindow->Init() && m_pViewWindow->Init();
}

bool CGSStallClt::OpenOwnStall() {
  if (!CanStall(GetUser())) return false;
  return ProcessRemoteEvent0(0, &g_evCevOpenStall);
}

bool CGSStallClt::CloseOwnStall() { return GetUser() && ProcessRemoteEvent0(0, &g_evCevCloseStall); }

bool CGSStallClt::ClearOwnStall() { return GetUser() && ProcessRemoteEvent0(0, &g_evCevClearStall); }

bool CGSStallClt::SetSlogan(const std::string& text) {
  if (!GetUser()) return false;
  const std::string slogan = text.substr(0, 127);
  return ProcessRemoteEvent1(0, &g_evCevSetSlogan, EvArg('s', static_cast<const void*>(slogan.c_str())));
}

bool CGSStallClt::AddItem(uint32_t serial, uint32_t price) {
  if (!GetUser() || serial == 0 || price == 0) return false;
  return ProcessRemoteEvent2(0, &g_evCevAddStallItem, EvArg('d', serial), EvArg('d', price));
}

bool CGSStallClt::DelItem(int32_t stallItemId) {
  if (!GetUser() || m_ownStall.items.count(stallItemId) == 0) return false;
  return ProcessRemoteEvent1(0, &g_evCevDelStallItem, EvArg('d', static_cast<uint32_t>(stallItemId)));
}

bool CGSStallClt::BuyItem(uint32_t holder, int32_t stallItemId, int32_t count) {
  if (!GetUser() || holder == 0 || m_viewedStall.items.count(stallItemId) == 0 || count < 0) return false;
  return ProcessRemoteEvent3(0, &g_evCevBuyStallItem, EvArg('d', holder), EvArg('d', static_cast<uint32_t>(stallItemId)),
                             EvArg('i', count));
}

bool CGSStallClt::ViewTalk(uint32_t holder) {
  if (!GetUser() || holder == 0) return false;
  return ProcessRemoteEvent1(0, &g_evCevViewStallTalk, EvArg('d', holder));
}

bool CGSStallClt::AddTalk(uint32_t holder, const std::string& text) {
  if (!GetUser() || holder == 0 || text.empty()) return false;
  if (static_cast<int32_t>(text.size()) > m_nMaxStallTalkPageItemSize) {
    TypedFormatter tooLong(LanFind("msg_stall_talk_too_long"));
    tooLong.PutInt(m_nMaxStallTalkPageItemSize);
    Notice(tooLong.str().c_str());
    return false;
  }
  return ProcessRemoteEvent2(0, &g_evCevAddStallTalkPageItem, EvArg('d', holder),
                             EvArg('S', static_cast<const void*>(text.c_str())));
}

bool CGSStallClt::ClearTalk() { return GetUser() && ProcessRemoteEvent0(0, &g_evCevClearStallTalk); }

void CGSStallClt::Event_TradeHistory(const char* buyer, const char* seller, const char* item, uint32_t a, uint32_t b,
                                     uint32_t c) {
  // The server's texts only ever fill arguments.
  TypedFormatter line(LanFind("msg_stall_history"));
  line.PutCharPtr(buyer ? buyer : "").PutCharPtr(seller ? seller : "").PutCharPtr(item ? item : "");
  line.PutUInt(a).PutUInt(b).PutUInt(c);
  m_history.push_back(line.str());
  if (m_pStallWindow) m_pStallWindow->AddHistory(m_history.back());
}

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
  if (!ProcessRemoteEvent1(0, &g_evCevViewOtherStall, EvArg('d', objectId))) return false;
  m_askedHolder = objectId;
  return true;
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
  if (&stall == &m_ownStall) {
    if (m_pStallWindow) m_pStallWindow->Refresh();
    return;
  }
  // The stall the player asked to see opens its window.
  if (m_pViewWindow && holder == m_askedHolder) {
    m_pViewWindow->SetHolder(holder);
    if (m_pViewWindow->IsVisible())
      m_pViewWindow->Refresh();
    else
      m_pViewWindow->Show();
  }
}

void CGSStallClt::Event_ViewStallTalk(uint32_t holder, ev_base::EvMemPacket* record) {
  SStallTalkPage& page = holder != 0 && holder == LocalPlayerId() ? m_ownTalk : m_viewedTalk;
  if (!record) {
    page.Clear();
    return;
  }
  record->BeginRead();
  page.Serialize(record);
  if (&page == &m_ownTalk && m_pStallWindow) m_pStallWindow->Refresh();
  if (&page == &m_viewedTalk && m_pViewWindow) m_pViewWindow->Refresh();
}

CGSStallClt* FindGsStallClt() {
  return FindGameSystemAs<CGSStallClt>("stall");
}
