-- Settings of the skill system: life-skill study, talents.
StudyLifeSkill_NeedLevel = 10
StudyLifeSkill_NeedMoney = 1000
LifeSkill_StartLevel = 1
StudyTalent_StartLevel = 10
-- Copied into every user; 0 stops the start-up.
TalentVersion = 1
