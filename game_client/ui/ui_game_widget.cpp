#include "ui/ui_game_widget.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(IUiGameWidget, CGameObject, 0, nullptr)
