// The client's login-session system. Its one task of substance is to make
// the UI root during system start-up, so that every later system, stage and
// panel finds it in place. A root that cannot start fails the system with
// "初始化Ui失败\n" on the root log, and with it the client's start-up.
#pragma once

#include "net_notify.h"
#include "small_client_systems.h"

class CGsLoginSessionClt : public CGsLoginSession {
  EV_OBJECT_DECLARE(CGsLoginSessionClt)

 public:
  CGsLoginSessionClt();
  ~CGsLoginSessionClt() override;

  using CGsLoginSession::Init;
  bool Init(ev_base::EvIni* gameConfig) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t value1, int32_t value2) override {
    (void)value1;
    (void)value2;
    return -1;
  }

 private:
  CNetSysEventClient m_sender;
};

// The "loginsession" system, or null.
CGsLoginSessionClt* GetGsLoginSession();
