#include "chat_test_support.h"

#include "shared/misc/gs_localize.h"

namespace chattest {

EV_OBJECT_IMPLEMENT(ChatTestSystem, CGameSystemChatShared, 0, nullptr)
EV_OBJECT_IMPLEMENT(ChatRecordingSystem, ChatTestSystem, 0, nullptr)

std::vector<SChatCall>& ChatTestSystem::Calls() {
  static std::vector<SChatCall> calls;
  return calls;
}

void ChatTestSystem::ShowMessage(int32_t channel, const std::string& text, CGameCreature* target,
                                 CGameCreature* speaker, ItemListPacket* items, int32_t flags) {
  SChatCall call;
  call.kind = "show";
  call.channel = channel;
  call.text = text;
  call.flags = flags;
  call.target = target;
  call.speaker = speaker;
  call.items = items;
  call.itemCount = items ? items->GetCount() : -1;
  Calls().push_back(call);
}

void ChatTestSystem::BroadcastMessage(int32_t channel, const std::string& text, CGameCreature* speaker,
                                      ItemListPacket* items, int32_t flags, const int32_t* ids, int32_t idCount) {
  SChatCall call;
  call.kind = "broadcast";
  call.channel = channel;
  call.text = text;
  call.flags = flags;
  call.speaker = speaker;
  call.items = items;
  call.itemCount = items ? items->GetCount() : -1;
  if (ids) call.ids.assign(ids, ids + idCount);
  Calls().push_back(call);
}

void ChatTestSystem::PostAs(CGameCreature* sender, const std::string& text, int32_t channel) {
  SChatCall call;
  call.kind = "post";
  call.channel = channel;
  call.text = text;
  call.speaker = sender;
  Calls().push_back(call);
}

ScopedChatRecorder::ScopedChatRecorder() : m_pPrevious(CGameSystemMgr::GetCurrent()) {
  CGameSystemMgr::SetCurrent(&m_manager);
  ev_base::EvIni ini;
  EXPECT_TRUE(ini.LoadString("[game system]\nchat = ChatRecordingSystem\n")) << ini.GetLastError();
  EXPECT_TRUE(m_manager.Init(&ini));
  ChatTestSystem::Calls().clear();
}

ScopedChatRecorder::~ScopedChatRecorder() {
  m_manager.Exit();
  CGameSystemMgr::SetCurrent(m_pPrevious);
}

CParseChain DisplayChain(const std::vector<std::string>& banned) {
  CParseChain chain;
  for (const std::string& word : banned) CParse::AddParser(chain, CParsePtr(new CBannedString(word, "*")));
  auto replace = [&](const char* key, CControl* token) {
    CParse::AddParser(chain, CParsePtr(new CReplaceParse(key, CControlPtr(token))));
  };
  replace("##", new CStringControl("#"));
  replace("#n", new CRestoreDefaultControl());
  replace("#u", new CUnderLineControl());
  const char* colours[][2] = {{"#R", "#cff0000"}, {"#G", "#c00ff00"}, {"#B", "#c0000ff"},
                              {"#Y", "#cffff00"}, {"#W", "#cffffff"}, {"#K", "#c000000"}};
  for (const auto& c : colours) CParse::AddParser(chain, CParsePtr(new CReplaceString(c[0], c[1])));
  CParse::AddParser(chain, CParsePtr(new CColorParse()));
  replace("#b", new CTwinkleControl());
  replace("#r", new CEndLineControl());
  CParse::AddParser(chain, CParsePtr(new CFaceParse("#")));
  CParse::AddParser(chain, CParsePtr(new CDisplayContentParse()));
  return chain;
}

std::vector<std::string> Drawn(const CControlList& tokens) {
  RecordingWindow window;
  for (const CControlPtr& token : tokens) token->Render(&window);
  return window.calls;
}

std::vector<std::string> DrawnText(const CParseChain& chain, const std::string& text) {
  CControlList tokens;
  CParse::Split(chain, text, tokens);
  return Drawn(tokens);
}

void ChatTest::SetUp() {
  cretest::CreTest::SetUp();
  // The client makes its registration manager before any game system.
  m_pRegMgr = new CGameScriptRegMgr();
  ASSERT_TRUE(m_pRegMgr->Init());
  SetGameScriptRegMgr(m_pRegMgr);
  ChatTestSystem::Calls().clear();
  ClearChannelTable();
  SetChatClientHooks(SChatClientHooks());
}

void ChatTest::TearDownManager() {
  if (m_pManager) {
    m_pManager->Exit();
    delete m_pManager;
    m_pManager = nullptr;
    m_pChat = nullptr;
  }
}

void ChatTest::TearDown() {
  TearDownManager();
  ClearChannelTable();
  SetChatClientHooks(SChatClientHooks());
  CGsLocalize::SetShowNotFound(false);
  SetGameScriptRegMgr(nullptr);
  delete m_pRegMgr;
  m_pRegMgr = nullptr;
  cretest::CreTest::TearDown();
}

bool ChatTest::StartChat(const std::string& configScript) {
  Put("local/chat/chat_config.lua", configScript);
  m_pManager = new CGameSystemMgr();
  CGameSystemMgr::SetCurrent(m_pManager);
  ev_base::EvIni ini;
  EXPECT_TRUE(ini.LoadString("[game system]\nchat = ChatTestSystem\n")) << ini.GetLastError();
  const bool ok = m_pManager->Init(&ini);
  CGameSystemImp* system = m_pManager->FindByName("chat");
  m_pChat = system ? static_cast<ChatTestSystem*>(system) : nullptr;
  return ok;
}

}  // namespace chattest
