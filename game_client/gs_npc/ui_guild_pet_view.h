// The guild spirit page of the all-pets form ("frmGuildSpirit"): the guild's
// spirits in view, the shown spirit's description, masters, level, energy,
// experience and food, and the follow and sacrifice buttons. The guild
// client creates and owns it and keeps the record it shows; its requests
// leave through the guild client as "CEV_GUILD_QUERY_INFO".
//
// Failure rule: a step that needs a missing player, guild, NPC definition
// or table row leaves its widgets as they were. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "gs_npc/ui_pet_view.h"

namespace ui {
class EvUiComboBox;
}  // namespace ui
class CGuildPetInfo;

class CUiGuildPetView : public CUiPetBaseView {
  EV_OBJECT_DECLARE(CUiGuildPetView)

 public:
  // The sub-commands of "CEV_GUILD_QUERY_INFO".
  enum { QUERY_SPIRIT = 0, QUERY_FOLLOW = 1, QUERY_IMMOLATE = 3 };

  CUiGuildPetView();
  ~CUiGuildPetView() override;

  bool Uninit() override;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  // True when the player's guild has a spirit in the world; fills the ids.
  bool CollectSpirits();
  void FillSpirits();

  void SetPresetSpirit(int32_t npcId) { m_presetSpirit = npcId; }
  const std::vector<int32_t>& GetSpiritIds() const { return m_spiritIds; }
  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiComboBox* GetSpirits() const { return m_pSpirits; }
  ui::EvUiWidget* GetDescription() const { return m_pDesc; }
  ui::EvUiWidget* GetFollowButton() const { return m_pFollow; }
  ui::EvUiWidget* GetKillButton() const { return m_pKill; }
  ui::EvUiWidget* GetMasters() const { return m_pMasters; }
  ui::EvUiProgressBar* GetLevel() const { return m_pLevel; }
  ui::EvUiProgressBar* GetEnergy() const { return m_pEnergy; }
  ui::EvUiProgressBar* GetExp() const { return m_pExp; }
  ui::EvUiProgressBar* GetFood() const { return m_pFood; }

  // Handlers.
  void OnSpiritSelected(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFollowClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKillClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKillOk(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  int32_t SelectedSpirit() const;

  ui::EvUiWidget* m_pForm;
  ui::EvUiComboBox* m_pSpirits;
  ui::EvUiWidget* m_pDesc;
  ui::EvUiWidget* m_pModel;
  ui::EvUiWidget* m_pFollow;
  ui::EvUiWidget* m_pKill;
  ui::EvUiWidget* m_pMasters;
  ui::EvUiProgressBar* m_pLevel;
  ui::EvUiProgressBar* m_pEnergy;
  ui::EvUiProgressBar* m_pExp;
  ui::EvUiProgressBar* m_pFood;
  int32_t m_presetSpirit;
  std::vector<int32_t> m_spiritIds;
};
