-- The school settings: the switch, the levels at which a player may become a
-- student or a teacher, the most ungraduated students of a teacher, the
-- award rates of both sides, the graduation level, the alert interval and
-- the ban duration (seconds), the experience penalty rate, the school talk
-- page's longest message and most messages, and the offline award.
OpenFlag = 1
MinStduentReqLev = 5
MaxStduentReqLev = 20
MinTeacherLev = 30
MaxUngraduateStduentCnt = 5
TeacherAwardExpRate = 0.02
TeacherAwardNimbusRate = 0.02
StudentAwardExpRate = 0.05
StudentAwardNimbusRate = 0.05
GraduateLev = 30
AlertReportTimeInterval = 604800
SchoolExpPunishRate = 0.05
UserForbidTimeDuration = 86400
MaxSchoolTalkPageItemSize = 255
MaxSchoolTalkPageItemCount = 32
OutLineAwardItemId = 12556
OutLineAwardRate = 1.0
