# The mini-games' art, written by make_minigame_art.py from the palette: the parts of the
# MiniGames atlas, the ball pictures the balls game loads by name (levels/minigames/balls/) and
# the dance strip's block (levels/minigames/dance/block_c.png). Included by content/CMakeLists.txt.
set(minigame_script ${CMAKE_CURRENT_LIST_DIR}/make_minigame_art.py)
set(minigame_palette ${CMAKE_CURRENT_SOURCE_DIR}/style/palette.txt)
set(minigame_svg_dir ${CMAKE_CURRENT_BINARY_DIR}/minigame_art)
set(minigame_atlas_parts mg_arrow_left mg_arrow_right mg_ball_glow mg_ball_shadow mg_ball_socket
    mg_cup_1
    mg_cup_2 mg_cup_3 mg_cup_4 mg_cup_5 mg_dial_rim mg_face_1 mg_face_2 mg_face_3 mg_line
    mg_needle mg_speaker mg_stage mg_strip_track mg_token)
set(minigame_ball_pictures BallNeutral BallBlue BallRed BallGreen BallMagenta BallYellow Decoy1
    Decoy2 Decoy3 Decoy4)

set(minigame_svgs ${minigame_svg_dir}/dance/block_c.svg)
foreach(name IN LISTS minigame_atlas_parts)
  list(APPEND minigame_svgs ${minigame_svg_dir}/atlas/${name}.svg)
endforeach()
foreach(name IN LISTS minigame_ball_pictures)
  list(APPEND minigame_svgs ${minigame_svg_dir}/balls/${name}.svg)
endforeach()
add_custom_command(
  OUTPUT ${minigame_svgs}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${minigame_svg_dir}
  COMMAND ${content_python} ${minigame_script} ${minigame_palette} ${minigame_svg_dir}
  DEPENDS ${minigame_script} ${minigame_palette} ${artkit}
  COMMENT "Writing the mini-games' art"
  VERBATIM)

# Whole pictures, loaded by their names.
set(minigame_pictures)
foreach(name IN LISTS minigame_ball_pictures)
  list(APPEND minigame_pictures balls/${name})
endforeach()
list(APPEND minigame_pictures dance/block_c)
foreach(relative IN LISTS minigame_pictures)
  set(png ${VYK_ASSETS_DIR}/levels/minigames/${relative}.png)
  get_filename_component(png_dir ${png} DIRECTORY)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${minigame_svg_dir}/${relative}.svg
    DEPENDS ${minigame_svg_dir}/${relative}.svg
    VERBATIM)
  list(APPEND content_outputs ${png})
endforeach()

# The atlas parts, rendered and packed into atlases/MiniGames.
set(minigame_render_dir ${CMAKE_CURRENT_BINARY_DIR}/MiniGames-art)
set(minigame_atlas_pngs)
foreach(name IN LISTS minigame_atlas_parts)
  set(png ${minigame_render_dir}/${name}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${minigame_render_dir}
    COMMAND ${RSVG_CONVERT} --format=png --output=${png} ${minigame_svg_dir}/atlas/${name}.svg
    DEPENDS ${minigame_svg_dir}/atlas/${name}.svg
    VERBATIM)
  list(APPEND minigame_atlas_pngs ${png})
endforeach()
set(minigame_atlas_input ${CMAKE_CURRENT_BINARY_DIR}/MiniGames-atlas-input)
set(minigame_atlas_outputs ${VYK_ASSETS_DIR}/atlases/MiniGames.png
    ${VYK_ASSETS_DIR}/atlases/MiniGames.xml)
add_custom_command(
  OUTPUT ${minigame_atlas_outputs}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${minigame_atlas_input}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${minigame_atlas_input} ${VYK_ASSETS_DIR}/atlases
  COMMAND ${CMAKE_COMMAND} -E copy ${minigame_atlas_pngs} ${minigame_atlas_input}
  COMMAND $<TARGET_FILE:atlaspack> ${minigame_atlas_input} ${VYK_ASSETS_DIR}/atlases/MiniGames
  DEPENDS ${minigame_atlas_pngs} atlaspack
  COMMENT "Packing the mini-games atlas"
  VERBATIM)
list(APPEND content_outputs ${minigame_atlas_outputs})
