# Generates the procedural skin and floor textures with tools/texgen into the asset tree.
set(mp_texture_names
  Skins/clothes Skins/clothes_1 Skins/clothes_2 Skins/clothes_3 Skins/clothes_4
  Skins/clothes_5 Skins/clothes_6 Skins/clothes_7 Skins/clothes_8
  Skins/pants Skins/pants_1 Skins/pants_2 Skins/pants_3 Skins/pants_4
  Skins/pants_5 Skins/pants_6 Skins/pants_7 Skins/pants_8
  Skins/shoes Skins/shoes_1 Skins/shoes_2 Skins/shoes_3 Skins/shoes_4
  Skins/shoes_5 Skins/shoes_6 Skins/shoes_7 Skins/shoes_8
  Textures/slow_floor Textures/road Textures/curb Textures/sea)
set(mp_texture_outputs)
foreach(name ${mp_texture_names})
  set(png ${MP_ASSET_OUT}/${name}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND mp_texgen ${name} ${png}
    DEPENDS mp_texgen
    COMMENT "Generating texture ${name}"
    VERBATIM)
  list(APPEND mp_texture_outputs ${png})
endforeach()
add_custom_target(mp_textures DEPENDS ${mp_texture_outputs})
add_dependencies(mp_assets mp_textures)
