// The skill-study window "layWorld.SkillStudy" of a trainer: every level of
// the player's party's skills that the player has not learned and whose
// required level is at most nine above the player's, those studiable now
// first; the selected row's name, requirements, money and nimbus costs next
// to what the player has, and its description; the study button sends the
// request when the container allows it, else rebuilds the list.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiListBox;
}  // namespace ui

class CUiSkillStudy : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiSkillStudy)

 public:
  enum { LEVELS_AHEAD = 9, ROW_HEIGHT = 20, NAME_WIDTH = 170, LEVEL_WIDTH = 104 };
  enum : uint32_t {
    ROW_CAN = 0xFF00FF00u,
    ROW_CANNOT = 0xFFEE0000u,
    HEADER_COLOUR = 0xFFE0E020u,
    NAME_COLOUR = 0xFFDDDD22u,
    LABEL_COLOUR = 0xFFEEEEEEu,
    NOT_MET = 0xFFEE1111u,
    COMMA_NOT_MET = 0xFFEE0000u,
    MET = 0xFFFFFFFFu,
  };
  struct SRecord {
    int32_t skillId;
    int32_t level;
    int32_t needLevel;
    int32_t money;
    int32_t nimbus;
    uint8_t canStudy;
  };

  CUiSkillStudy();
  ~CUiSkillStudy() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsShown() const;
  bool IsVisible() const override { return IsShown(); }
  void ShowDetails();
  // Selects a row (-1 none) and shows its details.
  void SelectRow(int32_t index);
  int32_t GetSelectedRow() const;

  void OnSelect(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnIconHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnStudy(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnQuit(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTimer(int32_t id) override;

  const std::vector<SRecord>& GetRecords() const { return m_records; }
  ui::EvUiWidget* GetFrame() const { return m_apWidgets[W_FRAME]; }
  ui::EvUiListBox* GetList() const;
  enum Widget {
    W_FRAME, W_LIST, W_ICON, W_NEED, W_NEED_MONEY, W_NEED_NIMBUS, W_DESC, W_STUDY, W_QUIT, W_MONEY, W_NIMBUS,
    W_HEAD, W_COUNT
  };
  static const char* const kPaths[W_COUNT];
  ui::EvUiWidget* GetWidget(Widget w) const { return m_apWidgets[w]; }

 private:
  void Release();
  bool CanStudy(const SRecord& r) const;

  ui::EvUiWidget* m_apWidgets[W_COUNT];
  std::vector<SRecord> m_records;
};
