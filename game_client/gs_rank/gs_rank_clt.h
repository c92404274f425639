// The client's ranking system ("rank" in [game system]): the shared ranking
// settings with the pages the server sends kept for the ranking window (the
// level and teacher-point caches by page index, the last level and god-level
// pages, the two equipment groups and the race rankings with their
// version), the ranking requests, and the server's error codes shown as the
// "msg_rank_err*" notices.
//
// Failure rule: a page that does not read keeps what it read and writes the
// record's line; an unknown list type or a page index outside 0-6 writes a
// line and changes nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net_notify.h"
#include "shared/gs_rank/gs_rank.h"

class CUiRank;

class CGSRankClt : public CGSRank {
  EV_OBJECT_DECLARE(CGSRankClt)

 public:
  CGSRankClt();
  ~CGSRankClt() override;

  using CGSRank::Init;
  // The shared settings, then the ranking window.
  bool Init(ev_base::EvIni* ini) override;
  CUiRank* GetWindow() const { return m_pWindow.get(); }
  // The size of the main-weapon (true) or the armour ranking.
  int32_t GetMaxEquipRank(bool mainWeapon) const { return mainWeapon ? m_nMaxMainTrumpRank : m_nMaxDefendEquipRank; }

  // ---- requests ----
  // Asks for a cached page (list type 0 or 3, index 0-6) with its version;
  // false when nothing was sent.
  bool QueryRank(int32_t listType, int32_t index);
  bool QueryLevRankByRank(int32_t position);
  bool QueryLevRankByName(const char* name);
  bool QueryGodLevRankByRank(int32_t position);
  // Equipment pages are asked for only when the position's page lies outside
  // the group held.
  bool QueryMainTrumpRank(int32_t position);
  bool QueryDefendEquipRank(int32_t position);
  bool QueryRaceRank(int32_t kind);
  bool RegisterEquipment(uint32_t value, uint8_t a, uint8_t b);

  // ---- what the server sent ----
  const SRankLevPage* GetCachedPage(int32_t listType, int32_t index) const;
  const SRankLevPage& GetLevPage() const { return m_lastLevPage; }
  const SRankLevPage& GetGodLevPage() const { return m_lastGodLevPage; }
  const SRankEquipGroup& GetMainTrumpGroup() const { return *m_pMainTrump; }
  const SRankEquipGroup& GetDefendEquipGroup() const { return *m_pDefendEquip; }
  const std::vector<SRankRecord>* GetRaceRank(int32_t kind) const;
  // The notice text of an error code; empty for an unknown one.
  std::string GetErrorText(int32_t code) const;

  void Event_ErrorCode(int32_t code);
  void Event_LevRankPage(ev_base::EvMemPacket* record);
  void Event_GodLevRankPage(ev_base::EvMemPacket* record);
  void Event_MainTrumpGroup(ev_base::EvMemPacket* record);
  void Event_DefendEquipGroup(ev_base::EvMemPacket* record);
  void Event_UpdateRank(uint32_t version, int32_t listType, int32_t index, ev_base::EvMemPacket* record);
  void Event_UpdateRaceRank(uint32_t version, int32_t kind, ev_base::EvMemPacket* record);

  CNetSysEventClient m_Sender;

 private:
  SRankLevPage* CachedPage(int32_t listType, int32_t index);
  bool ReadGroup(SRankEquipGroup& group, ev_base::EvMemPacket* record);
  bool NeedsEquipPage(const SRankEquipGroup& group, int32_t position) const;

  SRankLevPage m_lastLevPage;
  SRankLevPage m_lastGodLevPage;
  // A group holds a thousand lines: kept off the system object.
  std::unique_ptr<SRankEquipGroup> m_pMainTrump;
  std::unique_ptr<SRankEquipGroup> m_pDefendEquip;
  std::unique_ptr<CUiRank> m_pWindow;
  void RefreshWindow();
};

CGSRankClt* FindGsRankClt();
