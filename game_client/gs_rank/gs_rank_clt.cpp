#include "gs_rank/gs_rank_clt.h"
#include "gs_rank/ui_rank.h"

#include <cstdio>

#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_rank/rank_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"

namespace {

const EvClassHandlerEntry kRankHandlers[] = {
    {&g_evSevRankErrorCode, EV_HANDLER(&CGSRankClt::Event_ErrorCode)},
    {&g_evSevLevRankPageRet, EV_HANDLER(&CGSRankClt::Event_LevRankPage)},
    {&g_evSevGodLevRankPageRet, EV_HANDLER(&CGSRankClt::Event_GodLevRankPage)},
    {&g_evSevMainTrumpRankGroupRet, EV_HANDLER(&CGSRankClt::Event_MainTrumpGroup)},
    {&g_evSevDefendEquipRankGroupRet, EV_HANDLER(&CGSRankClt::Event_DefendEquipGroup)},
    {&g_evRankS2CUpdateRank, EV_HANDLER(&CGSRankClt::Event_UpdateRank)},
    {&g_evRankS2CUpdateRaceRank, EV_HANDLER(&CGSRankClt::Event_UpdateRaceRank)},
    {nullptr, EvEventHandler()},
};

void RankNotice(const std::string& text) { ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr); }

void RankLine(const char* format, int32_t a, int32_t b = 0) {
  if (ev_base::EvLog* log = GetRankLog()) log->Error(format, a, b);
}

EvArg Text(const char* text) { return EvArg('s', static_cast<const void*>(text)); }

}  // namespace

EV_OBJECT_IMPLEMENT(CGSRankClt, CGSRank, 0, kRankHandlers)

CGSRankClt::CGSRankClt()
    : m_Sender(this), m_pMainTrump(new SRankEquipGroup()), m_pDefendEquip(new SRankEquipGroup()) {
  m_pRemoteSender = &m_Sender;
}

CGSRankClt::~CGSRankClt() { m_pRemoteSender = nullptr; }

bool CGSRankClt::Init(ev_base::EvIni* ini) {
  if (!CGSRank::Init(ini)) return false;
  if (!m_pWindow) m_pWindow.reset(new CUiRank());
  return m_pWindow->Init();
}

void CGSRankClt::RefreshWindow() {
  if (m_pWindow) m_pWindow->Refresh();
}

// ---- requests ----

bool CGSRankClt::QueryRank(int32_t listType, int32_t index) {
  const SRankLevPage* page = CachedPage(listType, index);
  if (!page) return false;
  return ProcessRemoteEvent3(0, &g_evRankC2SQueryRank, EvArg('i', listType), EvArg('i', index),
                             EvArg('d', static_cast<uint32_t>(page->version)));
}

bool CGSRankClt::QueryLevRankByRank(int32_t position) {
  if (position < 0) return false;
  return ProcessRemoteEvent1(0, &g_evCevGetLevRankPageByRank, EvArg('i', position));
}

bool CGSRankClt::QueryLevRankByName(const char* name) {
  if (!name || !*name) return false;
  return ProcessRemoteEvent1(0, &g_evCevGetLevRankPageByName, Text(name));
}

bool CGSRankClt::QueryGodLevRankByRank(int32_t position) {
  if (position < 0) return false;
  return ProcessRemoteEvent1(0, &g_evCevGetGodLevRankPageByRank, EvArg('i', position));
}

bool CGSRankClt::NeedsEquipPage(const SRankEquipGroup& group, int32_t position) const {
  const int32_t page = position / RANK_PAGE_LINES;
  return group.count == 0 || page < group.GetFirstPageNo() || page > group.GetLastPageNo();
}

bool CGSRankClt::QueryMainTrumpRank(int32_t position) {
  if (position < 0 || position >= m_nMaxMainTrumpRank || !NeedsEquipPage(*m_pMainTrump, position)) return false;
  return ProcessRemoteEvent1(0, &g_evCevGetMainTrumpRank, EvArg('i', position));
}

bool CGSRankClt::QueryDefendEquipRank(int32_t position) {
  if (position < 0 || position >= m_nMaxDefendEquipRank || !NeedsEquipPage(*m_pDefendEquip, position))
    return false;
  return ProcessRemoteEvent1(0, &g_evCevGetDefendEquipRank, EvArg('i', position));
}

bool CGSRankClt::QueryRaceRank(int32_t kind) {
  if (kind != 1 && kind != 2) return false;
  return ProcessRemoteEvent2(0, &g_evRankC2SQueryRaceRank, EvArg('i', kind),
                             EvArg('d', static_cast<uint32_t>(m_nRaceRankVersion)));
}

bool CGSRankClt::RegisterEquipment(uint32_t value, uint8_t a, uint8_t b) {
  return ProcessRemoteEvent3(0, &g_evCevRegisterEquipment, EvArg('d', value), EvArg('b', static_cast<uint32_t>(a)),
                             EvArg('b', static_cast<uint32_t>(b)));
}

// ---- what the server sent ----

SRankLevPage* CGSRankClt::CachedPage(int32_t listType, int32_t index) {
  if (index < 0 || index >= RANK_CACHED_PAGES) return nullptr;
  if (listType == RANK_LIST_LEVEL) return &m_levPages[index];
  if (listType == RANK_LIST_TEACHER_POINT) return &m_tpointPages[index];
  return nullptr;
}

const SRankLevPage* CGSRankClt::GetCachedPage(int32_t listType, int32_t index) const {
  return const_cast<CGSRankClt*>(this)->CachedPage(listType, index);
}

const std::vector<SRankRecord>* CGSRankClt::GetRaceRank(int32_t kind) const {
  auto found = m_raceRanks.find(kind);
  return found == m_raceRanks.end() ? nullptr : &found->second;
}

std::string CGSRankClt::GetErrorText(int32_t code) const {
  char key[32];
  if (code >= 1 && code <= 6) {
    std::snprintf(key, sizeof(key), "msg_rank_err%d", code);
    std::string text = LanFind(key);
    // The last code names the ranking's size.
    if (code == 6) text += std::to_string(GetRankMaxLevRank());
    return text;
  }
  if (code == 7) return std::string(LanFind("msg_rank_err8")) + std::to_string(GetRankMaxGodLevRank());
  return std::string();
}

void CGSRankClt::Event_ErrorCode(int32_t code) {
  const std::string text = GetErrorText(code);
  if (text.empty()) {
    RankLine("CGSRankClt: unknown rank error code %d\n", code);
    return;
  }
  RankNotice(text);
}

void CGSRankClt::Event_LevRankPage(ev_base::EvMemPacket* record) {
  if (!record) return;
  record->BeginRead();
  m_lastLevPage.Serialize(record);
  RefreshWindow();
}

void CGSRankClt::Event_GodLevRankPage(ev_base::EvMemPacket* record) {
  if (!record) return;
  record->BeginRead();
  m_lastGodLevPage.Serialize(record);
  RefreshWindow();
}

bool CGSRankClt::ReadGroup(SRankEquipGroup& group, ev_base::EvMemPacket* record) {
  group.Clear();
  if (!record) return false;
  record->BeginRead();
  return group.Serialize(record);
}

void CGSRankClt::Event_MainTrumpGroup(ev_base::EvMemPacket* record) {
  ReadGroup(*m_pMainTrump, record);
  RefreshWindow();
}

void CGSRankClt::Event_DefendEquipGroup(ev_base::EvMemPacket* record) {
  ReadGroup(*m_pDefendEquip, record);
  RefreshWindow();
}

void CGSRankClt::Event_UpdateRank(uint32_t version, int32_t listType, int32_t index, ev_base::EvMemPacket* record) {
  SRankLevPage* page = CachedPage(listType, index);
  if (!page) {
    RankLine("CGSRankClt: rank page of list type %d and index %d ignored\n", listType, index);
    return;
  }
  if (!record) return;
  m_nPageVersion = static_cast<int32_t>(version);
  record->BeginRead();
  page->Serialize(record);
  RefreshWindow();
}

void CGSRankClt::Event_UpdateRaceRank(uint32_t version, int32_t kind, ev_base::EvMemPacket* record) {
  if (!record) return;
  record->BeginRead();
  uint16_t count = 0;
  record->SerializeValue(count);
  std::vector<SRankRecord> list;
  for (uint16_t i = 0; i < count && !record->IsError(); ++i) {
    SRankRecord entry;
    entry.type = kind;
    if (!entry.Serialize(record)) break;
    list.push_back(entry);
  }
  if (record->IsError() || list.size() != count) {
    RankLine("CGSRankClt: race ranking %d holds %d records only\n", kind, static_cast<int32_t>(list.size()));
  }
  m_nRaceRankVersion = static_cast<int32_t>(version);
  m_raceRanks[kind] = std::move(list);
  RefreshWindow();
}

CGSRankClt* FindGsRankClt() {
  CGSRank* system = GetGsRank();
  return system && system->IsKindOf(&CGSRankClt::ms_classType) ? static_cast<CGSRankClt*>(system) : nullptr;
}
