#include "murder_for_test.h"

EV_OBJECT_IMPLEMENT(CMurderForTest, CGsMurder, 0, nullptr)

SMurderInfo* NewMurder(int64_t id, int64_t applyId, int64_t targetId, const char* target) {
  SMurderInfo* info = new SMurderInfo();
  info->id = id;
  info->applyId = applyId;
  info->targetId = targetId;
  info->targetName = target;
  info->applyName = "applicant";
  return info;
}
