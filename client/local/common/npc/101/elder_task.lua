-- The elder thanks whoever takes or brings back one of his tasks.
local elder = this:GetObjectId()
if EP_TASK_FINISH_UID then
  SayToSomeone(elder, "Thank you, %s.", EP_TASK_FINISH_UID)
elseif EP_TASK_ACCEPT_UID then
  SayToSomeone(elder, "Good luck, %s.", EP_TASK_ACCEPT_UID)
end
