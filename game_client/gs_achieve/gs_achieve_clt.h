// The client's achievements ("achieve" in [game system]): the local player's
// record filled from the server, the minimap button and the theme list kept
// in step with the player's level, and the album window (CAchieveUi): a
// theme's picture and progress, its members as icons, its reward steps with
// their items, the members that ask for items, the conquest line, and the
// request for a reached reward.
//
// Failure rule: an update that does not read (short, lying count, unknown
// reward) keeps the parts read before it and writes the shared reader's
// line; events of other creatures change nothing; widgets missing from the
// layout are logged by the finder and skipped. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net_notify.h"
#include "shared/gs_achievement/gs_achievement.h"
#include "ui/evui_event.h"
#include "ui/ui_game_setting.h"
#include "ui/ui_game_widget.h"

class CGameCreature;
class CGameUser;
class CItemInstance;
class CGsAchieveClt;
namespace ui {
class IUiImage;
class EvUiWidget;
class EvUiComboBox;
class EvUiListBox;
class EvUiProgressBar;
struct SUiEvent;
}  // namespace ui

class CAchieveUi : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CAchieveUi)

 public:
  // Steps beyond this many unreached ones keep their reward a secret.
  enum { OPEN_UNREACHED_STEPS = 3 };

  CAchieveUi();
  ~CAchieveUi() override;

  using IUiGameWidget::Init;
  // Binds the widgets of the album for its owner.
  bool Init(CGsAchieveClt* owner);
  bool Init() override;
  void Refresh() override { RefreshAlbum(); }
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return true; }
  void Release();
  void RefreshAlbum();

  void SetRecord(CUserAchieve* record) { m_pRecord = record; }
  CUserAchieve* GetRecord() const { return m_pRecord; }
  // The theme definition the list has selected; null without one.
  const SAchieveInfo* SelectedTheme() const;
  ui::EvUiComboBox* GetThemeList() const { return m_pThemeList; }
  int32_t GetSelectedIcon() const { return m_nSelectedIcon; }
  int32_t GetSelectedRewardAchieve() const { return m_nRewardAchieve; }
  int32_t GetSelectedRewardThreshold() const { return m_nRewardThreshold; }

  void ShowRewards(const SUserAchieve& state);
  void ShowMemberProgress(const SUserAchieve& state);
  void ShowDescription();

  void OnThemeChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPictureClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnIconClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTakeReward(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRewardSelected(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnProgressSelected(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMinimapButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnConquestHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnIconHover(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnIconHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void DrawIconFrames(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Selects an icon by id (what a click on an image item does).
  void SelectIcon(int32_t id);
  // An item's icon and name cells with the item's hint; a hidden one shows
  // the secret picture and "????????" and takes no hint flag.
  void SetItemCells(CItemInstance* item, ui::EvUiWidget* icon, ui::EvUiWidget* name, bool hidden);

  // The two icon frames: the selected icon's and every other one's.
  ui::IUiImage* GetSelectedFrame() const { return m_pFrameSelected; }
  ui::IUiImage* GetNormalFrame() const { return m_pFrameNormal; }
  ui::EvUiWidget* GetIconBox(int which) const { return which == 0 ? m_pIcons1 : m_pIcons2; }
  ui::EvUiListBox* GetRewardList() const { return m_pRewards; }
  ui::EvUiListBox* GetProgressList() const { return m_pProgress; }

 private:
  template <class T>
  T* Hold(const char* path);
  const SUserAchieve* ConquestMember(const SUserAchieve& theme) const;
  // Cells 1 and 2 of the rows of that (achievement, threshold) pair are
  // marked, those of every other row unmarked.
  void MarkRewardRows(int32_t achieve, int32_t threshold);

  CGsAchieveClt* m_pOwner = nullptr;
  CUserAchieve* m_pRecord = nullptr;
  std::vector<ui::EvUiWidget*> m_held;
  game_setting::CBindings m_bindings;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiComboBox* m_pThemeList = nullptr;
  ui::EvUiWidget* m_pPicture = nullptr;
  ui::EvUiWidget* m_pIcons1 = nullptr;
  ui::EvUiWidget* m_pIcons2 = nullptr;
  ui::EvUiWidget* m_pTake = nullptr;
  ui::EvUiWidget* m_pDesc = nullptr;
  ui::EvUiProgressBar* m_pWhole = nullptr;
  ui::EvUiWidget* m_pPercent = nullptr;
  ui::EvUiWidget* m_pConquest = nullptr;
  ui::EvUiListBox* m_pRewards = nullptr;
  ui::EvUiListBox* m_pProgress = nullptr;
  ui::EvUiWidget* m_pStarTemplate = nullptr;
  ui::EvUiWidget* m_pNameTemplate = nullptr;
  ui::EvUiWidget* m_pRewardIconTemplate = nullptr;
  ui::EvUiWidget* m_pRewardNameTemplate = nullptr;
  ui::IUiImage* m_pFrameSelected = nullptr;
  ui::IUiImage* m_pFrameNormal = nullptr;
  int32_t m_nSelectedIcon = -1;
  int32_t m_nRewardAchieve = -1;
  int32_t m_nRewardThreshold = -1;
  int32_t m_nSpare = -1;
};

class CGsAchieveClt : public CGsAchieve {
  EV_OBJECT_DECLARE(CGsAchieveClt)

 public:
  // Nobody sees the album below this level when no theme says otherwise.
  enum { NO_THEME_LEVEL = 99 };

  CGsAchieveClt();
  ~CGsAchieveClt() override;

  using CGsAchieve::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t) override {}
  void Exit() override {}
  int32_t Query(int32_t, int32_t) override { return 0; }
  // The shared tables; tests may give their own.
  virtual bool InitShared(ev_base::EvIni* ini) { return CGsAchieve::Init(ini); }

  void OnAchieveUpdate(ev_base::EvMemPacket* packet);
  void OnCreEnterWorld(CGameCreature* creature);
  void OnCreLeaveWorld(CGameCreature* creature);
  void OnCreLevelUp(CGameCreature* creature);
  void RefreshEntryPoints();
  // The least activation level of the themes (99 without one).
  int32_t ThemeThreshold() const;

  CUserAchieve* PlayerRecord() const;
  CAchieveUi& GetAlbum() { return m_album; }

  CNetSysEventClient m_Sender;
  std::function<CGameUser*()> m_player;

 private:
  bool IsLocalPlayer(CGameCreature* creature) const;

  CAchieveUi m_album;
  bool m_bSubscribed = false;
};

// The "achieve" system, found once by name and then kept (the shared cache);
// null when the listed system is no client one.
CGsAchieveClt* GetGsAchieveClt();
CGsAchieveClt* FindGsAchieveClt();
