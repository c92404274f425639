-- The gate keeps its interaction locked while it stands open.
local gate = this:GetObjectId()
if IsOpened(gate) then
  LockInteractive(gate)
else
  UnLockInteractive(gate)
end
