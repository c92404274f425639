// The map frame of the world layer: the minimap with its zoom buttons and its
// switch, the world map button, and the GM help button with its form. The
// minimap picture belongs to the scene minimap; this frame gives it the
// background's place, the zoom and the player's position on every draw (it
// finds the marks under the mouse in its own tick). The GM help form sends the player's request ("minimap_gmhelp")
// or opens the help page with the player's names as URL-encoded fields.
//
// Failure rule: a missing widget raises the finder's assertion; a GM help
// form that does not start fails the frame with one LOG_PROCESS_ERROR line
// ("nUIGmhelpInitFlag"). The "post" page method has no browser to drive
// here: it logs one line and opens nothing.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/ev_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
class EvUiCheckButton;
class EvUiEditBox;
}  // namespace ui
class UiLayerWorld;

// Where the help page is and who asks for it.
struct SGmHelpPage {
  std::string address;
  std::string method;  // "post", "get" or empty
  std::string gameId, serverName, accountName, roleNick;
};

class CUiGmhelp : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CUiGmhelp)

 public:
  enum { PROBLEM_LIMIT = 256 };

  CUiGmhelp();
  ~CUiGmhelp() override;

  virtual bool Init(UiLayerWorld* world);
  virtual bool Uninit();
  virtual void Show();
  virtual void Close();
  virtual bool IsShown() const;

  void OnSubmit(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPositionOption(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnOtherOption(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFaqClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // The query of the help page: each value URL-encoded, so a name from the
  // server cannot add or change a field.
  static std::string BuildQuery(const SGmHelpPage& page);
  static std::string UrlEncode(const std::string& text);
  // The page data the client holds (empty until the login fills it).
  static SGmHelpPage& Page();

  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiCheckButton* GetPositionOption() const { return m_pPosition; }
  ui::EvUiCheckButton* GetOtherOption() const { return m_pOther; }
  ui::EvUiEditBox* GetProblemEdit() const { return m_pProblem; }

 private:
  void Message(const char* key);

  ui::EvUiWidget* m_pForm;
  ui::EvUiWidget* m_pSubmit;
  ui::EvUiWidget* m_pCancel;
  ui::EvUiCheckButton* m_pPosition;
  ui::EvUiCheckButton* m_pOther;
  ui::EvUiEditBox* m_pProblem;
  ui::EvUiWidget* m_pFaq;
};

class CUiMap : public ui::IUiEventReceiver, public ev_base::EvObject {
  EV_OBJECT_DECLARE(CUiMap)

 public:
  enum { ZOOM_COUNT = 5, ZOOM_START = 2 };
  static const float kZoom[ZOOM_COUNT];

  CUiMap();
  ~CUiMap() override;

  bool Init(UiLayerWorld* world = nullptr);
  void Uninit();

  void OnMiniMapSwitch(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMapDraw(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMapMouseMove(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnZoomIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnZoomOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnGmHelpClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnWorldMapClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  int32_t GetZoomIndex() const { return m_nZoom; }
  float GetZoom() const { return kZoom[m_nZoom]; }
  CUiGmhelp& GetGmhelp() { return m_gmhelp; }

  // A switch for tests: Init answers false while it is set.
  static bool s_bFailInit;

 private:
  ui::EvUiWidget* m_pMapFrame;
  ui::EvUiCheckButton* m_pMiniMapSwitch;
  ui::EvUiWidget* m_pWorldMapButton;
  ui::EvUiWidget* m_pMiniMap;
  ui::EvUiWidget* m_pZoomOut;
  ui::EvUiWidget* m_pZoomIn;
  ui::EvUiWidget* m_pGmHelpButton;
  ui::EvUiWidget* m_pMapBg;
  CUiGmhelp m_gmhelp;
  int32_t m_nZoom;
};

// Whether the minimap's GM help button shows the form ("GmhelpFormIsShow" of
// section "game" in the special settings; on when the key is missing).
bool GmhelpFormIsShow();
