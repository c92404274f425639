-- Settings of the creature system.
IllusionEnable = false
IllusionUserNeedLev = 30
IllusionStoneTransPerDay = 5
IllusionsMaxGainExp = 100000
IllusionNpcResId = 0
IllusionItemResId = 0
IllusionNeedItemCount = 1
IllusionCreMuteSec = 60
IllusionDelSec = 600
HonorPointsRate = 1.0
HonorPointsMaxValue = 1000
IllusionAreas = {}
