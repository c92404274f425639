#include "game_client/gs_chat/chat_sink.h"

#include <ostream>

namespace clienttest {

EV_OBJECT_IMPLEMENT(CChatSinkClt, CGameSystemChatClt, 0, nullptr)

std::ostream& operator<<(std::ostream& out, const SShownChat& shown) {
  return out << "{" << shown.channel << ", \"" << shown.text << "\", " << shown.target << ", " << shown.speaker
             << ", " << shown.flags << "}";
}

bool CChatSinkClt::Init(ev_base::EvIni*) {
  m_pRemoteSender = &sender;
  return true;
}

void CChatSinkClt::ShowMessage(int32_t channel, const std::string& text, CGameCreature* target,
                               CGameCreature* speaker, ItemListPacket*, int32_t flags) {
  SShownChat s;
  s.channel = channel;
  s.text = text;
  s.target = target;
  s.speaker = speaker;
  s.flags = flags;
  shown.push_back(s);
}

void UseChatSink() {
  Put("client_game.ini", "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nchat = \"CChatSinkClt\"\n");
}

CChatSinkClt* GetChatSink() {
  CGameSystemMgr* mgr = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = mgr ? mgr->FindByName("chat") : nullptr;
  return system && system->IsKindOf(&CChatSinkClt::ms_classType) ? static_cast<CChatSinkClt*>(system) : nullptr;
}

SShownChat SystemNotice(const std::string& text, int32_t flags) {
  SShownChat s;
  s.channel = CHANNEL_SYSTEM;
  s.text = text;
  s.flags = flags;
  return s;
}

}  // namespace clienttest
