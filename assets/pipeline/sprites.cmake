# Rasterises every SVG under assets/art/ to a PNG at the same relative path in the asset tree.
find_program(MP_RSVG_CONVERT rsvg-convert REQUIRED)

set(mp_art_dir ${CMAKE_CURRENT_SOURCE_DIR}/art)
file(GLOB_RECURSE mp_svg_sources CONFIGURE_DEPENDS ${mp_art_dir}/*.svg)
set(mp_sprite_outputs)
foreach(svg ${mp_svg_sources})
  file(RELATIVE_PATH rel ${mp_art_dir} ${svg})
  string(REGEX REPLACE "\\.svg$" ".png" rel ${rel})
  set(png ${MP_ASSET_OUT}/${rel})
  get_filename_component(png_dir ${png} DIRECTORY)
  # The raster size is the width and height written in the SVG itself.
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
    COMMAND ${MP_RSVG_CONVERT} -o ${png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rasterising ${rel}"
    VERBATIM)
  list(APPEND mp_sprite_outputs ${png})
endforeach()
add_custom_target(mp_sprites DEPENDS ${mp_sprite_outputs})
add_dependencies(mp_assets mp_sprites)
