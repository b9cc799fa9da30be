# Synthesised audio: mp_synth writes every sound effect and the background music into the asset tree.
set(mp_sound_names btnclick food gold fail Timecount__3 Timecount__2 Timecount__1 start
    punch punch_xl punch_SL success)
set(mp_sound_files ${MP_ASSET_OUT}/Audios/Musics/bgm.wav)
foreach(name ${mp_sound_names})
  list(APPEND mp_sound_files ${MP_ASSET_OUT}/Audios/Sounds/${name}.wav)
endforeach()
add_custom_command(OUTPUT ${mp_sound_files}
  COMMAND mp_synth ${MP_ASSET_OUT}
  DEPENDS mp_synth
  COMMENT "Synthesising sounds and music"
  VERBATIM)
add_custom_target(mp_sounds DEPENDS ${mp_sound_files})
add_dependencies(mp_assets mp_sounds)
