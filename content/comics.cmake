# ---- comics: comics/make_comics.py draws the panels (with the club's figures posed by
# characters/make_figure.py) into scenes/images/Comics and writes scenes/ComicsScene1..5.vscn ----
set(comics_script ${CMAKE_CURRENT_SOURCE_DIR}/comics/make_comics.py)
set(comics_stamp ${CMAKE_CURRENT_BINARY_DIR}/comics.stamp)
set(comics_scenes)
foreach(n 1 2 3 4 5)
  list(APPEND comics_scenes ${VYK_ASSETS_DIR}/scenes/ComicsScene${n}.vscn)
endforeach()
file(GLOB comics_figures CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/characters/*.txt)
add_custom_command(
  OUTPUT ${comics_stamp} ${comics_scenes}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${VYK_ASSETS_DIR}/scenes/images/Comics
  COMMAND ${content_python} ${comics_script} ${CMAKE_CURRENT_SOURCE_DIR}/style/palette.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/characters ${CMAKE_CURRENT_BINARY_DIR}/comics-svg
          ${VYK_ASSETS_DIR}/scenes/images/Comics ${VYK_ASSETS_DIR}/scenes
  COMMAND ${CMAKE_COMMAND} -E touch ${comics_stamp}
  DEPENDS ${comics_script} ${artkit} ${CMAKE_CURRENT_SOURCE_DIR}/style/palette.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/characters/make_figure.py ${comics_figures}
  COMMENT "Drawing the comics"
  VERBATIM)
list(APPEND content_outputs ${comics_stamp} ${comics_scenes})
