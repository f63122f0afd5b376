# ---- city map: make_map.py draws the town and writes the four path files its traffic follows
# from one street layout; the map's own pictures (level badges, stars) are rendered as they are.
# Everything lands in scenes/images/Map/ and scenes/. -------------------------------------------
set(map_script ${CMAKE_CURRENT_SOURCE_DIR}/map/make_map.py)
set(map_palette ${CMAKE_CURRENT_SOURCE_DIR}/style/palette.txt)
set(map_work_dir ${CMAKE_CURRENT_BINARY_DIR}/map)
set(map_picture_dir ${VYK_ASSETS_DIR}/scenes/images/Map)
set(map_path_files)
foreach(kind Car Scooter Plane Human)
  list(APPEND map_path_files ${VYK_ASSETS_DIR}/scenes/Map${kind}Paths.xml)
endforeach()
add_custom_command(
  OUTPUT ${map_work_dir}/MapBg.svg ${map_path_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${map_work_dir} ${VYK_ASSETS_DIR}/scenes
  COMMAND ${content_python} ${map_script} ${map_palette} ${map_work_dir}/MapBg.svg
          ${VYK_ASSETS_DIR}/scenes
  DEPENDS ${map_script} ${map_palette} ${artkit}
  COMMENT "Drawing the city map and its paths"
  VERBATIM)
add_custom_command(
  OUTPUT ${map_picture_dir}/MapBg.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${map_picture_dir}
  COMMAND ${RSVG_CONVERT} --format=png --output=${map_picture_dir}/MapBg.png ${map_work_dir}/MapBg.svg
  DEPENDS ${map_work_dir}/MapBg.svg
  COMMENT "Rendering the city map"
  VERBATIM)
list(APPEND content_outputs ${map_path_files} ${map_picture_dir}/MapBg.png)
file(GLOB map_picture_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/map/images/*.svg)
foreach(svg IN LISTS map_picture_sources)
  get_filename_component(stem ${svg} NAME_WE)
  add_custom_command(
    OUTPUT ${map_picture_dir}/${stem}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${map_picture_dir}
    COMMAND ${RSVG_CONVERT} --format=png --output=${map_picture_dir}/${stem}.png ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering map/images/${stem}.svg"
    VERBATIM)
  list(APPEND content_outputs ${map_picture_dir}/${stem}.png)
endforeach()
