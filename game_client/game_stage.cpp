#include "game_stage.h"

#include "base/core/ev_base.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGameStage, ev_base::EvObject, 0, nullptr)

CGameStage::CGameStage() {}

CGameStage::~CGameStage() {}

bool CGameStage::Init(ev_base::EvIni* gameConfig) {
  (void)gameConfig;
  return true;
}

int32_t CGameStage::QueryValue(int32_t value1, int32_t value2) {
  (void)value1;
  (void)value2;
  return -1;
}

bool CGameStage::RegisterCmd(int32_t id, CmdFunction handler, const char* name, const char* desc) {
  return m_channel.RegisterFunction(id, handler, name, desc);
}

bool CGameStage::OnCmd(int32_t id, ev_base::EvMemPacket* packet) { return m_channel.Dispatch(id, packet); }
