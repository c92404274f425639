// The compose dialog "layWorld.frMake": the recipes of one life skill that
// the server offers, the selected recipe's product, its four materials with
// the counts held and needed, the recipe's cool-down and the repeat count.
// The server opens it with the recipe list and drives each compose with its
// begin and end messages; the dialog sends the requests, one after another
// while a series lasts, and shows the running compose on the skill client's
// progress bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gs_item/gs_item_dialogs_ui.h"

struct SItemCompose;

class CUiItemCompose : public CUiItemDialog {
  EV_OBJECT_DECLARE(CUiItemCompose)

 public:
  // Indices into the bound widgets, in the order of Paths.
  enum EWidget {
    CW_FRAME,
    CW_LIST,
    CW_PRODUCT,
    CW_PRODUCT_NAME,
    CW_MAT1,
    CW_MAT2,
    CW_MAT3,
    CW_MAT4,
    CW_MATNAME1,
    CW_MATNAME2,
    CW_MATNAME3,
    CW_MATNAME4,
    CW_MAKE,
    CW_MAKE_ALL,
    CW_CANCEL,
    CW_LESS,
    CW_MORE,
    CW_COUNT_LABEL,
    CW_CDLEFT,
    CW_COUNT
  };
  enum { MATERIALS = 4, LEFT = 150, TOP = 200, COMPOSE_MS = 5000, NO_LIMIT = 100000 };
  // Row colours by how far the player's skill stands above the recipe's.
  static constexpr uint32_t ROW_NEW = 0xFFF0F011u, ROW_FAIR = 0xFF999922u, ROW_EASY = 0xFF119911u,
                            ROW_TRIVIAL = 0xFF999999u;

  ~CUiItemCompose() override;
  std::vector<std::string> Paths() const override;
  bool Init() override;
  void Show() override;
  void Refresh() override;
  void Update(uint32_t elapsedMs) override { (void)elapsedMs, UpdateComposeProgress(); }

  void UpdateComposeProgress();
  void SortRecipes();
  void RefreshList();
  void RefreshDetail();
  void StartCompose();
  int GetMaxComposeCount();
  const SItemCompose* GetRecipeAt(int row);
  int FindRecipeRow(const SItemCompose* recipe) const;
  int GetSelectedRow();
  const SItemCompose* GetSelectedRecipe() { return GetRecipeAt(GetSelectedRow()); }
  // The cool-down label's text for a remaining time in ms.
  static std::string CoolDownText(uint32_t remainingMs);
  // The row colour for the player's skill level and the recipe's.
  static uint32_t RowColour(int skillLevel, int needLevel);

  // ---- widget handlers ----
  void OnMakeClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMakeAllClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCountUp(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCountDown(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRecipeSelect(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBagChanged();

  ui::EvUiWidget* W(EWidget which) const {
    return static_cast<size_t>(which) < m_widgets.size() ? m_widgets[which] : nullptr;
  }

  // The frame clock in ms; tests set their own.
  static uint32_t (*s_pfnClock)();

  int32_t m_nLifeSkill = 0;
  std::vector<const SItemCompose*> m_Recipes;
  int32_t m_nRepeatCount = 1;
  uint16_t m_wComposingRecipe = 0;
  uint32_t m_dwComposeStart = 0;

 private:
  bool m_bSubscribed = false;
};
