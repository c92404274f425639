-- The anti-bot quiz settings: the switch, whether the server asks on its own
-- schedule, the most questions in a row, the time between questions, the
-- time allowed for an answer, how long a failed player stays locked and the
-- time between questions while locked (0 means 300).
OpenFlag = 1
AutoAskFlag = 0
MaxAskCount = 3
AskInterval = 60
AnswerTimeLimit = 60
LockDuration = 60
LockAskInterval = 300
