-- The stall settings: whether stalls are open, the lowest level that may
-- open one, the longest slogan and talk-page message, the messages a talk
-- page keeps, the least time between two openings, the slogan colours
-- (ARGB) and the areas where stalls may stand.
OpenFlag = 1
MinStallLevel = 10
MaxSloganTextSize = 128
MaxStallTalkPageItemSize = 255
MaxStallTalkPageItemCount = 32
MinStallInterval = 40
SloganColorUnviewed = 0xFFFFD700
SloganColorViewed = 0xFFB0B0B0
StallArea = { 1, 2 }
