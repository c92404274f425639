-- The poses and effects the client shows for each skill.
AddSkillPresentParam{ ID = 1, graph_StartPose = "attack", graph_HitEff = "eff_point", graph_HitEffLink = "root" }
AddSkillPresentParam{ ID = 18, graph_StartPose = "attack", graph_StartEff = "eff_point", graph_HitEff = "eff_point", graph_HitEffLink = "root" }
AddSkillPresentParam{ ID = 20, graph_PrePose = "waiting", graph_PreEff = "fx_dancer", graph_StartPose = "attack",
                      graph_FlyEff = "wisp_trail", graph_MissileType = 1, graph_MissileParam = "800;0;0;0;0;0",
                      graph_HitEff = "eff_point", graph_HitEffLink = "root" }
AddSkillPresentParam{ ID = 21, graph_PrePose = "waiting", graph_StartPose = "attack", graph_HitEff = "eff_levelup", graph_HitEffLink = "root" }
AddSkillPresentParam{ ID = 50, Icon = "talent_strike" }
AddSkillPresentParam{ ID = 51, Icon = "talent_strike" }
AddSkillPresentParam{ ID = 52, Icon = "talent_guard" }
AddSkillPresentParam{ ID = 60, Icon = "talent_guard" }
AddSkillPresentParam{ ID = 61, Icon = "talent_strike" }
