# ---- city map movers: the art of the map's traffic and decorations (cars, scooters, the plane,
# pedestrians, gulls, balloons, confetti, waves, fans), written by map/movers/make_movers.py
# (whose templates are written into scenes/TemplateCollection.vscn by hand), rendered to
# scenes/images/MapMovers/ ------------------------------------------------------------------------
set(movers_script ${CMAKE_CURRENT_SOURCE_DIR}/map/movers/make_movers.py)
set(movers_palette ${CMAKE_CURRENT_SOURCE_DIR}/style/palette.txt)
set(movers_svg_dir ${CMAKE_CURRENT_BINARY_DIR}/movers_art)
set(movers_picture_dir ${VYK_ASSETS_DIR}/scenes/images/MapMovers)
# The pieces' names, asked of the script when it changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${movers_script} ${artkit})
execute_process(
  COMMAND ${content_python} ${movers_script} --list ${movers_palette}
  OUTPUT_VARIABLE movers_names
  RESULT_VARIABLE movers_listed
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT movers_listed EQUAL 0 OR movers_names STREQUAL "")
  message(FATAL_ERROR "make_movers.py --list failed (${movers_listed})")
endif()
string(REPLACE "\n" ";" movers_names "${movers_names}")
set(movers_sources)
foreach(stem IN LISTS movers_names)
  list(APPEND movers_sources ${movers_svg_dir}/${stem}.svg)
endforeach()
add_custom_command(
  OUTPUT ${movers_sources}
  COMMAND ${content_python} ${movers_script} ${movers_palette} ${movers_svg_dir}
  DEPENDS ${movers_script} ${movers_palette} ${artkit}
  COMMENT "Writing the city map's movers"
  VERBATIM)
foreach(svg IN LISTS movers_sources)
  get_filename_component(stem ${svg} NAME_WE)
  add_custom_command(
    OUTPUT ${movers_picture_dir}/${stem}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${movers_picture_dir}
    COMMAND ${RSVG_CONVERT} --format=png --output=${movers_picture_dir}/${stem}.png ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering the mover ${stem}"
    VERBATIM)
  list(APPEND content_outputs ${movers_picture_dir}/${stem}.png)
endforeach()
