// The instance client's inspection window ("layWorld.frmEctypeInfo"): it asks
// the server which objects an instance has, or which weights its waiting
// queue holds, then which users are in an object or queued under a weight,
// and lists the answers. Its texts are plain English, not message keys.
//
// Failure rule: every path is start-up critical (a missing one fails Init).
// An answer whose count lies or that is cut short keeps the rows read so far
// and writes a line; an answer of an unknown kind changes nothing. Main
// thread only.
#pragma once

#include <cstdint>

#include "base/core/ev_mem_packet.h"
#include "gs_ectype/ui_ectype.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiComboBox;
class EvUiListBox;
}  // namespace ui

class CUiEctypeInfo : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiEctypeInfo)

 public:
  enum {
    // Query and answer kinds.
    KIND_OPEN = 0,
    KIND_OBJECTS = 1,
    KIND_WEIGHTS = 2,
    KIND_OBJECT_USERS = 3,
    KIND_QUEUED_USERS = 4,
    // The instance ids offered in the list.
    LISTED_IDS = 100,
    // The mode list's value that asks for the queue.
    MODE_QUEUE = 1,
  };

  CUiEctypeInfo();
  ~CUiEctypeInfo() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void OnInstanceSelect(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRowSelect(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnUserSelect(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // The answer the instance client hands over before Refresh.
  void SetAnswer(int32_t kind, const ev_base::EvMemPacket* packet);
  int32_t GetKind() const { return m_kind; }

  ui::EvUiWidget* m_pFrame = nullptr;
  ui::EvUiComboBox* m_pInstances = nullptr;
  ui::EvUiComboBox* m_pMode = nullptr;
  ui::EvUiListBox* m_pRows = nullptr;
  ui::EvUiListBox* m_pUsers = nullptr;

 private:
  uint32_t SelectedInstance() const;
  bool QueueMode() const;
  void Send(int32_t kind, ev_base::EvMemPacket& packet);

  int32_t m_kind = -1;
  ev_base::EvMemPacket m_answer;
  ui::EvUiWidget* m_pInstancesWidget = nullptr;
  ui::EvUiWidget* m_pModeWidget = nullptr;
  ui::EvUiWidget* m_pRowsWidget = nullptr;
  ui::EvUiWidget* m_pUsersWidget = nullptr;
  CEctypeWidgets m_widgets;
};
