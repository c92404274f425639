// The layout settings of the edit box and the media frame, read by the
// layout loader after the common attributes. Values follow the loader's
// rules: an absent or empty attribute changes nothing, a boolean counts only
// as exactly "true" or "false".
#pragma once

class EvXmlNode;

namespace ui {

class EvUiXmlLoader;
class EvUiEditBox;
class EvUiMediaFrame;

void UiReadEditBoxAttributes(EvUiXmlLoader* loader, EvUiEditBox* box, EvXmlNode* element);
void UiReadMediaFrameAttributes(EvUiXmlLoader* loader, EvUiMediaFrame* frame, EvXmlNode* element);
// The HyperLineImage child element; false when it names no image.
bool UiReadEditBoxChild(EvUiXmlLoader* loader, EvUiEditBox* box, EvXmlNode* child);

}  // namespace ui
