# Renders the shop icons with tools/icongen from the runner's own parts wearing each skin of the catalogue.
set(mp_icons_stamp ${CMAKE_CURRENT_BINARY_DIR}/icons.stamp)
file(GLOB_RECURSE mp_icon_inputs CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/Materials/*.mat.json ${CMAKE_CURRENT_SOURCE_DIR}/Characters/*.json)
add_custom_command(OUTPUT ${mp_icons_stamp}
  COMMAND mp_icongen ${MP_ASSET_OUT} ${CMAKE_CURRENT_SOURCE_DIR} ${MP_ASSET_OUT}
  COMMAND ${CMAKE_COMMAND} -E touch ${mp_icons_stamp}
  DEPENDS mp_icongen ${CMAKE_CURRENT_BINARY_DIR}/meshgen.stamp ${CMAKE_CURRENT_SOURCE_DIR}/Configs/shop.json ${mp_icon_inputs}
  COMMENT "Rendering the shop icons"
  VERBATIM)
add_custom_target(mp_icons DEPENDS ${mp_icons_stamp})
add_dependencies(mp_assets mp_icons)
