// The tree: a hierarchy of text items, each with an expand or shrink image
// in front of its text. A press on the image opens or closes the item, a
// press on the text selects it and fires OnSelect (event 29). Items are
// plain records owned by the tree, laid out, drawn and hit-tested by the
// tree itself; Refresh places them, scrolling moves them. Without an expand
// image nothing is placed, so nothing draws and no press hits. Operations on
// a null item do nothing or answer false; nothing here logs except DumpTree.
#pragma once

#include <cstdint>
#include <string>

#include "ui/evui_widget.h"

namespace ui {

struct SUiTreeItem {
  SUiTreeItem()
      : TextColor(0xFFFFFFFF),
        Data(0),
        Data2(0),
        Visible(false),
        Expanded(false),
        LabelRect(0, 0, 0, 0),
        ImageRect(0, 0, 0, 0),
        Next(nullptr),
        Parent(nullptr),
        FirstChild(nullptr) {}

  std::string Text;
  uint32_t TextColor;
  int Data;   // the caller's own numbers
  int Data2;
  bool Visible;  // placed by the last layout
  bool Expanded;
  SUiRect LabelRect;
  SUiRect ImageRect;
  SUiTreeItem* Next;
  SUiTreeItem* Parent;
  SUiTreeItem* FirstChild;
};

class EvUiTree : public EvUiWidget {
  EV_OBJECT_DECLARE(EvUiTree)

 public:
  static constexpr uint32_t FALLBACK_HIGHLIGHT = 0xFF334499;

  EvUiTree();
  ~EvUiTree() override;

  void Destroy() override;
  const char* GetScriptClassName() const override { return "EvUiTree"; }
  void Reset() override;
  bool Create(int32_t id) override;
  void DrawText(float alpha, const SUiRect* clip) override;
  void DrawBackground(float alpha, const SUiRect* clip) override;
  bool CopyFrom(EvUiWidget* source) override;
  void OnRemoveChild(EvUiWidget* child) override;
  SUiRect GetChildrenBounds() override;
  void Refresh() override;
  void OnOffsetChanged(const SUiPoint& distance) override;
  bool BindScriptEvent(const char* name) override;
  void OnVScroll(int32_t previous) override;
  void OnHScroll(int32_t previous) override;

  // after: a sibling the item follows; else the last child of parent; else
  // the last top-level item.
  SUiTreeItem* InsertItem(const std::string& text, SUiTreeItem* parent, SUiTreeItem* after);
  // Sets the caller's pointer to null.
  bool DeleteItem(SUiTreeItem*& item);
  void DeleteAllItems();
  void EnsureRoot();
  SUiTreeItem* GetRoot() const { return Root; }
  SUiTreeItem* GetFirstItem() const { return Root ? Root->FirstChild : nullptr; }
  // Depth first, whether open or not; null at the end.
  SUiTreeItem* GetNextItem(SUiTreeItem* item) const;
  void Expand(SUiTreeItem* item);
  void Collapse(SUiTreeItem* item);
  void MoveUp(SUiTreeItem* item);
  void MoveDown(SUiTreeItem* item);
  void SetSelectedItem(SUiTreeItem* item) { SelectedItem = item; }
  SUiTreeItem* GetSelectedItem() const { return SelectedItem; }
  bool HitTest(const SUiPoint& point, SUiTreeItem** item, bool* onImage) const;
  void SetExpandImage(IUiImage* image) { UiAssign(ExpandImage, image); }
  void SetShrinkImage(IUiImage* image) { UiAssign(ShrinkImage, image); }
  void SetSelectImage(IUiImage* image) { UiAssign(SelectImage, image); }
  IUiImage* GetExpandImage() const { return ExpandImage; }
  IUiImage* GetShrinkImage() const { return ShrinkImage; }
  IUiImage* GetSelectImage() const { return SelectImage; }
  void DumpTree();
  // The height of one text line in the tree's font.
  int32_t LineHeight() const;

  void OnPress(EvUiWidget* sender, SUiEvent* event);
  void ScriptOnSelect(EvUiWidget* sender, SUiEvent* event);

  bool ColorSelectedText;
  uint32_t SelectedTextColor;
  EvUiEventHandlers OnSelect;

 private:
  void ResetTree();
  void FreeItem(SUiTreeItem* item);
  // In 64 bits: the tree may lie at the end of the int range.
  void LayoutChain(SUiTreeItem* first, int64_t x, int64_t& y, int32_t lh, int32_t step);
  void MoveItems(int32_t dx, int32_t dy);
  void DrawItems(SUiTreeItem* first, float alpha, const SUiRect& clip, int32_t narrow);
  // Width taken off the right of item rectangles for a shown vertical bar.
  int32_t ScrollBarInset() const;

  IUiImage* SelectImage;
  SUiTreeItem* Root;
  IUiImage* ExpandImage;
  IUiImage* ShrinkImage;
  SUiTreeItem* SelectedItem;
};

}  // namespace ui
