-- The murder-contract settings: whether contracts may be placed, how many a
-- target can suffer in a day, the lowest levels of an applicant and of a
-- target, and the highest and lowest money reward.
Murder_Enable = true
Murder_BeMurderedCountPerDay = 3
Murder_ApplyMinLevel = 10
Murder_BeMurderedMinLevel = 20
Murder_RewardMaxMoney = 10000000
Murder_RewardMinMoney = 10000
