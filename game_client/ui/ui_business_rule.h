// The price rules of the trade systems: an object that answers which item
// system its rules consult. The client's variant comes with the client's
// item system; a money display holds one.
#pragma once

class CGsItem;

class CBusinessRule {
 public:
  virtual ~CBusinessRule();
  virtual CGsItem* GetItemSystem() = 0;
};
