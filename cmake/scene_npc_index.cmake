# Builds the scene cache's NPC index ("scene/scene_npc_idx.dat") with the
# cache's own builder: the built client starts for one frame in a scratch
# folder that links the sample client's entries and holds the build marker,
# so its scene system builds the index from the placement scripts and saves
# it through the linked "local" folder.
#
#   cmake -DCLIENT=<game_client> -DSOURCE=<client dir> -DSCRATCH=<dir> -DOUTPUT=<index> -P scene_npc_index.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(GLOB entries ${SOURCE}/*)
foreach(entry ${entries})
  get_filename_component(name ${entry} NAME)
  if(NOT name MATCHES "^(log|screenshots|misc|config\\.ini)$")
    file(CREATE_LINK ${entry} ${SCRATCH}/${name} SYMBOLIC)
  endif()
endforeach()
file(WRITE ${SCRATCH}/__build_scene_cache__.txt "")
file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env EVPLAT_WINDOW=null EVPLAT_D3D8=record SDL_AUDIODRIVER=dummy
          EV_CLIENT_FRAME_LIMIT=1 ${CLIENT} tamrivel
  WORKING_DIRECTORY ${SCRATCH}
  RESULT_VARIABLE rc
  OUTPUT_FILE ${SCRATCH}/client.out
  ERROR_FILE ${SCRATCH}/client.out
  TIMEOUT 120)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "The scene NPC index was not built (exit ${rc}); see ${SCRATCH}/client.out and ${SCRATCH}/log")
endif()
