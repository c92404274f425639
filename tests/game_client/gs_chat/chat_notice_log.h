// A chat system for the tests of the systems that post notices: listed as
// "chat", it writes each message shown to the test call log as
// "chat sysmsg <channel> <flags> <text>" and keeps nothing else. It is no
// client chat, so the code that asks the client's chat for its filters or
// window finds none.
#pragma once

#include <cstdint>
#include <string>

#include "shared/gs_chat/gs_chat.h"

class CGameSystemMgr;

class CChatNoticeLogClt : public CGameSystemChatShared {
  EV_OBJECT_DECLARE(CChatNoticeLogClt)

 public:
  using CGameSystemChatShared::Init;
  bool Init(ev_base::EvIni* ini) override { return (void)ini, true; }
  void Exit() override {}
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  void ShowMessage(int32_t channel, const std::string& text, CGameCreature* target, CGameCreature* speaker,
                   ItemListPacket* items, int32_t flags) override;
  void BroadcastMessage(int32_t channel, const std::string& text, CGameCreature* speaker, ItemListPacket* items,
                        int32_t flags, const int32_t* ids, int32_t idCount) override;
};

// A manager of its own with only that chat, current while it lives, for the
// tests that run a system without one.
class CChatNoticeLogScope {
 public:
  CChatNoticeLogScope();
  ~CChatNoticeLogScope();
  CChatNoticeLogScope(const CChatNoticeLogScope&) = delete;
  CChatNoticeLogScope& operator=(const CChatNoticeLogScope&) = delete;

 private:
  uint32_t m_firstId;
  CGameSystemMgr* m_pManager;
  CGameSystemMgr* m_pBefore;
};
