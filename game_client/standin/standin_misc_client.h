// The least miscellaneous client until the system that owns it is built:
// it answers the server's "s2cev_show_gm_ui" by showing the GM command
// window, and builds the help's NPC index once when it starts.
#pragma once

#include "base/core/ev_object.h"

class CGameSystemMiscClt : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CGameSystemMiscClt)

 public:
  ~CGameSystemMiscClt() override;
  // Subscribes again; the help system's NPC index is built once for each
  // help system (the world layer makes one per run).
  bool Init();
  void OnShowGmUi();

 private:
  const void* m_pIndexedHelp = nullptr;
};

// The one client; it lives for the process.
CGameSystemMiscClt* GetGameSystemMiscClt();
