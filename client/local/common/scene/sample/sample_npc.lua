function GetName()
    return "NpcLocation"
end

NpcLocation = {}

