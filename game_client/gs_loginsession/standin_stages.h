// Stand-in of the creation stage until it replaces it: it has its name and
// its class record, does nothing on tick, render and activation, and writes
// its lifecycle calls to the stand-in call log.
#pragma once

#include "gs_loginsession/game_stage.h"

class CGameStageStandIn : public CGameStage {
 public:
  bool Init(ev_base::EvIni* gameConfig) override;
  void Tick(uint32_t elapsedMs) override;
  void Render(ev_graph::EvgDevice* device) override;
  void Uninit() override;
  void Enter() override;
  void Leave() override;
  void Activate(bool active) override;
  void OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnMouseWheel(int32_t delta, int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnLDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnMButtonDown(int32_t x, int32_t y) override;
  void OnMButtonUp(int32_t x, int32_t y) override;
  void OnMDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnRButtonDown(int32_t x, int32_t y) override;
  void OnRButtonUp(int32_t x, int32_t y) override;
  void OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) override;
  void OnKeyDown(uint8_t key) override;
  void OnKeyUp(uint8_t key) override;
  void OnChar(uint8_t code) override;

  // For the start-up tests: a stage of this name fails its Init.
  static const char* s_szFailInit;
};

class CGameStageCreateChar : public CGameStageStandIn {
  EV_OBJECT_DECLARE(CGameStageCreateChar)

 public:
  const char* GetName() const override { return "gs_create_char"; }
  void OnProcTimerStart(int32_t id, int32_t interval);
  void OnProcTimerTick(int32_t id, int32_t fired, int32_t elapsed);
  void OnProcTimerEnd(int32_t id, int32_t fired);
};
