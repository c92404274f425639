-- The sample fishing contest: what the server does when it starts and stops.
function Start(id)
    FishingRunning = id
end

function Stop(id)
    FishingRunning = nil
end
