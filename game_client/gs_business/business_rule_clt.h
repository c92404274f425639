// The trade systems' price rules over the client's item system; money
// displays hold one.
#pragma once

#include "shared/gs_business/business_rule.h"

class CBusinessRuleClt : public CBusinessRule {
 public:
  CGsItem* GetItemSystem() override;
};
