# Generates the meshes, model and hair templates, runner clips and the preview figure with tools/meshgen.
set(mp_meshgen_stamp ${CMAKE_CURRENT_BINARY_DIR}/meshgen.stamp)
add_custom_command(OUTPUT ${mp_meshgen_stamp}
  COMMAND mp_meshgen ${MP_ASSET_OUT} ${CMAKE_CURRENT_SOURCE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${mp_meshgen_stamp}
  DEPENDS mp_meshgen ${CMAKE_CURRENT_SOURCE_DIR}/Characters/Runner.json
  COMMENT "Generating meshes, clips and model templates"
  VERBATIM)
add_custom_target(mp_meshes DEPENDS ${mp_meshgen_stamp})
add_dependencies(mp_assets mp_meshes)
