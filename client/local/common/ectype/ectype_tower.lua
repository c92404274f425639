-- The tower instance: asks for the timer and the battle events as it starts.
function Init(info, ectypeId)
    info:RegisterEvent(3)
    info:RegisterEvent(20)
    TowerId = ectypeId
    TowerMinLevel = info:GetReqMinLev()
end
