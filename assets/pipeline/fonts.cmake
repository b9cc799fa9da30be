# The display face of titles and numbers, shipped with the game as an asset (phones have no system fonts
# of ours to read): Comfortaa Bold from Debian's fonts-comfortaa, with its licence beside it.
set(mp_display_font /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
set(mp_display_licence /usr/share/doc/fonts-comfortaa/copyright)
if(NOT EXISTS ${mp_display_font})
  message(FATAL_ERROR "no ${mp_display_font}: install fonts-comfortaa (scripts/setup does)")
endif()
set(mp_font_out ${MP_ASSET_OUT}/Fonts/Display.ttf)
set(mp_font_licence_out ${MP_ASSET_OUT}/Fonts/Display.copyright.txt)
add_custom_command(OUTPUT ${mp_font_out} ${mp_font_licence_out}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${mp_display_font} ${mp_font_out}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${mp_display_licence} ${mp_font_licence_out}
  DEPENDS ${mp_display_font}
  COMMENT "Shipping the display font"
  VERBATIM)
add_custom_target(mp_fonts DEPENDS ${mp_font_out} ${mp_font_licence_out})
add_dependencies(mp_assets mp_fonts)
