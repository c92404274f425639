#include "ui/ui_money_input.h"

#include "base/core/ev_assert.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

EV_OBJECT_IMPLEMENT(CUiMoneyInput, CGameObject, 0, nullptr)

CUiMoneyInput::CUiMoneyInput() : m_pForm(nullptr), m_pConfirm(nullptr), m_pCancel(nullptr) {}

CUiMoneyInput::~CUiMoneyInput() {
  Uninit();
  m_showHandlers.Clear();
  m_confirmHandlers.Clear();
}

bool CUiMoneyInput::Init(UiLayerWorld* world) {
  Uninit();
  UiFindWidget("layWorld.frmSavemoney", &m_pForm);
  if (!m_money.Attach("layWorld.frmSavemoney.19533"))
    EvAssertFailed("mSaveMoney.Load(\"layWorld.frmSavemoney.19533\")", __FILE__, 25);
  m_money.SetEditable(true);
  UiFindWidget("layWorld.frmSavemoney.btRoll", &m_pConfirm);
  UiFindWidget("layWorld.frmSavemoney.btCancel", &m_pCancel);
  m_pForm->m_OnShow.Add(ui::UiHandler(&CUiMoneyInput::OnFormShown, this));
  m_pForm->m_OnHide.Add(ui::UiHandler(&CUiMoneyInput::OnFormHidden, this));
  m_pConfirm->m_OnLClick.Add(ui::UiHandler(&CUiMoneyInput::OnConfirmClick, this));
  m_pCancel->m_OnLClick.Add(ui::UiHandler(&CUiMoneyInput::OnCancelClick, this));
  if (world) world->AddEscapeWindow(m_pForm);
  m_pForm->Hide();
  return true;
}

bool CUiMoneyInput::Uninit() {
  // The widgets outlive this window object: they forget its handlers.
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) {
    if (m_pForm) {
      m_pForm->m_OnShow.Remove(ui::UiHandler(&CUiMoneyInput::OnFormShown, this));
      m_pForm->m_OnHide.Remove(ui::UiHandler(&CUiMoneyInput::OnFormHidden, this));
      m_pForm->Release();
    }
    if (m_pConfirm) {
      m_pConfirm->m_OnLClick.Remove(ui::UiHandler(&CUiMoneyInput::OnConfirmClick, this));
      m_pConfirm->Release();
    }
    if (m_pCancel) {
      m_pCancel->m_OnLClick.Remove(ui::UiHandler(&CUiMoneyInput::OnCancelClick, this));
      m_pCancel->Release();
    }
  }
  m_pForm = m_pConfirm = m_pCancel = nullptr;
  m_money.Detach();
  return true;
}

bool CUiMoneyInput::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiMoneyInput::Fire(ui::EvUiEventHandlers& list) {
  if (list.IsEmpty()) return;
  ui::SUiEvent event(0);
  list.Fire(m_pForm, &event);
}

void CUiMoneyInput::OnFormShown(ui::EvUiWidget*, ui::SUiEvent*) { Fire(m_showHandlers); }

void CUiMoneyInput::OnConfirmClick(ui::EvUiWidget*, ui::SUiEvent*) {
  Fire(m_confirmHandlers);
  m_pForm->Hide();
}

void CUiMoneyInput::OnCancelClick(ui::EvUiWidget*, ui::SUiEvent*) { m_pForm->Hide(); }

void CUiMoneyInput::OnFormHidden(ui::EvUiWidget*, ui::SUiEvent*) {
  m_money.Clear();
  m_showHandlers.Clear();
  m_confirmHandlers.Clear();
}
