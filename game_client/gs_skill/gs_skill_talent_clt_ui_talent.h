// The talent window "layWorld.frmTalent": the talent tree of the player's
// party, one tab per category (at most two). A panel lays a category out as
// columns, one per sub-category, of talent buttons placed by the points a
// talent needs in its category, with lines and arrows from each required
// talent to the talent that needs it. A button's border and dark cover tell
// whether the talent is at its maximum, can be raised now or cannot; a left
// click asks the server for one more level, a right click for one less.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
class EvUiScrollBarV;
class IUiImage;
}  // namespace ui
class CGameCreature;
class CUiTalent;

class CUiTalentPanel : public ui::IUiEventReceiver {
 public:
  enum { MAX_WIDGETS = 1024, BUTTON_SIZE = 35, ROW_STEP = 53, POINT_STEP = 12, FIRST_ROW = 20 };
  enum : uint32_t { LEVEL_COLOUR = 0xFF22BB33u, MAX_COLOUR = 0xFFAABB33u };
  // The three borders, in the order the images are kept.
  enum Border { BORDER_CANNOT, BORDER_CAN, BORDER_MAX, BORDER_COUNT };

  explicit CUiTalentPanel(CUiTalent* owner);
  ~CUiTalentPanel() override;
  CUiTalentPanel(const CUiTalentPanel&) = delete;
  CUiTalentPanel& operator=(const CUiTalentPanel&) = delete;

  void Attach(int32_t category, ui::EvUiWidget* holder);
  void BuildTree();
  void UpdatePoints();
  void UpdateTalentButton(int32_t index);
  // The index of the new button, or -1 (with a line) at the limit.
  int32_t AddTalentButton(int32_t talentId);
  int32_t AddLinkPiece();
  void DrawLink(int32_t talentId, int32_t requiredId);
  int32_t FindTalent(int32_t talentId) const;
  void HideAll();
  // Moves every button and link piece in use by (0, dy).
  void Scroll(int32_t dy);

  // Button handlers.
  void OnRaise(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLower(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDrag(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnWheel(ui::EvUiWidget* sender, ui::SUiEvent* event);

  int32_t GetCategory() const { return m_category; }
  int32_t GetSubCategoryCount() const { return m_subCategoryCount; }
  ui::EvUiWidget* GetHolder() const { return m_pHolder; }
  int32_t GetButtonCount() const { return m_buttonCount; }
  int32_t GetLinkCount() const { return m_linkCount; }
  ui::EvUiWidget* GetButton(int32_t i) const { return i >= 0 && i < m_buttonCount ? m_apButtons[i] : nullptr; }
  ui::EvUiWidget* GetLabel(int32_t i) const { return i >= 0 && i < m_buttonCount ? m_apLabels[i] : nullptr; }
  ui::EvUiWidget* GetLink(int32_t i) const { return i >= 0 && i < m_linkCount ? m_apLinks[i] : nullptr; }
  ui::IUiImage* GetBorderImage(Border b) const { return m_apBorders[b]; }
  ui::IUiImage* GetLockedCover() const { return m_pLocked; }
  // [learned] variants of the line and arrow images.
  ui::IUiImage* GetLineImage(bool vertical, bool learned) const { return m_apLines[vertical ? 0 : 1][learned]; }
  ui::IUiImage* GetArrowImage(bool vertical, bool learned) const { return m_apArrows[vertical ? 0 : 1][learned]; }

 private:
  void MakeImages();
  void ReleaseAll();
  void PlacePiece(int32_t k, const int32_t rect[4], ui::IUiImage* image, int32_t a, int32_t b);

  CUiTalent* m_pOwner;
  int32_t m_category;
  int32_t m_subCategoryCount;
  ui::EvUiWidget* m_pHolder;
  ui::EvUiWidget* m_apButtons[MAX_WIDGETS];
  ui::EvUiWidget* m_apLabels[MAX_WIDGETS];
  ui::EvUiWidget* m_apLinks[MAX_WIDGETS];
  ui::IUiImage* m_pLocked;
  ui::IUiImage* m_apBorders[BORDER_COUNT];
  ui::IUiImage* m_apLines[2][2];   // [vertical, horizontal][not learned, learned]
  ui::IUiImage* m_apArrows[2][2];  // likewise
  int32_t m_buttonCount;
  int32_t m_linkCount;
};

class CUiTalent : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiTalent)

 public:
  enum { TIMER_HINT = 211, HINT_MS = 1000, WHEEL_NOTCH = -80 };
  enum : uint32_t { POINTS_LABEL_COLOUR = 0xFFFFFF00u, POINTS_COLOUR = 0xFFFFFFFFu };

  CUiTalent();
  ~CUiTalent() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsShown() const;
  bool IsVisible() const override { return IsShown(); }
  void Update(uint32_t elapsedMs) override { (void)elapsedMs; }
  void OnTimer(int32_t id) override;
  void SetCreature(CGameCreature* creature);
  void SelectCategory(ui::EvUiWidget* tab);

  // Widget handlers.
  void OnTab(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnScroll(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Engine events.
  void OnSetUser(void* creature);
  void OnCreLevelUp(void* creature);
  void OnToggleTalent(int32_t value);

  CGameCreature* GetCreature() const { return m_pCreature; }
  int32_t GetCategoryCount() const { return m_categoryCount; }
  CUiTalentPanel& GetPanel(int i) { return i == 1 ? m_panel2 : m_panel1; }
  ui::EvUiWidget* GetFrame() const { return m_pFrame; }
  ui::EvUiWidget* GetTabWidget(int i) const { return i == 0 || i == 1 ? m_apTabs[i] : nullptr; }
  ui::EvUiCheckButton* GetTab(int i) const;
  ui::EvUiScrollBarV* GetScroller() const;
  ui::EvUiWidget* GetPointsLeft() const { return m_pPointsLeft; }
  ui::EvUiWidget* GetPointsSpent() const { return m_pPointsSpent; }
  ui::EvUiWidget* GetHeadIcon() const { return m_pHeadIcon; }
  // The index of the first checked tab, 0 when none is.
  int CheckedTab() const;

 private:
  void Release();
  void ShowPortrait();

  CGameCreature* m_pCreature;
  int32_t m_categoryCount;
  ui::EvUiWidget* m_pFrame;
  ui::EvUiWidget* m_pHeadIcon;
  ui::EvUiWidget* m_apTabs[2];
  CUiTalentPanel m_panel1;
  CUiTalentPanel m_panel2;
  ui::EvUiWidget* m_pScroller;
  ui::EvUiWidget* m_pPointsLeft;
  ui::EvUiWidget* m_pPointsSpent;
  ui::EvUiWidget* m_pClose;
  bool m_bSubscribed;
};
