#include "ui/ui_business_rule.h"

CBusinessRule::~CBusinessRule() = default;
