// The model view: a widget that shows one 3-D model inside its rectangle. It
// advances the model only while it is visible and has the render device draw
// the model into its rectangle (clipped by its parent) after its text. The
// view holds one reference on its model; a view without a model draws only
// the widget's own parts. Copies take the widget's parts but not the model.
#pragma once

#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"

namespace ui {

class EvUiModelView : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiModelView)

 public:
  EvUiModelView();
  ~EvUiModelView() override;

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiModelView"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void Update(uint32_t elapsedMs) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget*) override {}
  void Refresh() override;
  void OnOffsetChanged(const SUiPoint& distance) override;

  // Null lets the held model go.
  void SetModel(IUiModel* model) { UiAssign(m_Model, model); }
  IUiModel* GetModel() const { return m_Model; }

 private:
  void ResetView();

  IUiModel* m_Model;
};

}  // namespace ui
