#include "evui_editbox_xml.h"

#include <cstring>

#include "../evui_xml_private.h"
#include "base/data/ev_xml.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_xml.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_mediaframe.h"

namespace ui {

void UiReadEditBoxAttributes(EvUiXmlLoader* loader, EvUiEditBox* box, EvXmlNode* element) {
  const EvUiXmlValues v(loader, element);
  bool on = false;
  int32_t n = 0;
  if (v.Bool("EnableInput", &on)) box->SetEnableInput(on);
  if (v.Bool("MultiLine", &on)) box->SetMultiLine(on);
  if (v.Bool("WordWrap", &on)) box->SetWordWrap(on);
  if (v.Bool("AutoScrollV", &on)) box->SetAutoScrollVBox(on);
  if (v.Bool("Password", &on)) box->m_Password = on;
  if (v.Bool("TabEvent", &on)) box->m_TabEvent = on;
  if (v.Has("PasswordChar")) box->m_PasswordChar = v.Text("PasswordChar")[0];
  if (v.Bool("AutoSizeV", &on)) box->m_AutoSizeV = on;
  if (v.Bool("AutoSizeH", &on)) box->m_AutoSizeH = on;
  if (v.Has("RichText")) box->SetRichTextString(v.Text("RichText"), false);
  if (v.Has("RichTextFile")) box->SetRichTextFile(v.Text("RichTextFile"), false);
  if (v.Int("MaxChar", &n)) box->m_MaxChar = n;
  if (v.Bool("NumberOnly", &on)) box->SetNumberOnly(on);
  if (v.Int("ColSpacing", &n)) box->SetColSpacing(n);
  if (v.Int("LineSpacing", &n)) box->SetLineSpacing(n);
  if (v.Bool("LeftScrollBar", &on)) box->SetLeftScrollBar(on);
  if (v.Has("Text")) {
    box->SetTextString(v.Text("Text"));
    box->Refresh();
    box->LayoutLines();
  }
}

void UiReadMediaFrameAttributes(EvUiXmlLoader* loader, EvUiMediaFrame* frame, EvXmlNode* element) {
  const EvUiXmlValues v(loader, element);
  bool on = false;
  if (v.Bool("AutoScrollV", &on)) frame->SetAutoScrollV(on);
  if (v.Bool("AutoScrollH", &on)) frame->SetAutoScrollH(on);
}

bool UiReadEditBoxChild(EvUiXmlLoader* loader, EvUiEditBox* box, EvXmlNode* child) {
  if (!child->IsElement() || strcmp(child->GetName(), "HyperLineImage") != 0) return true;
  IUiImage* image = loader->_Process_Image(child);
  box->SetHyperLineImage(image);
  if (image) image->Release();
  return image != nullptr;
}

}  // namespace ui
