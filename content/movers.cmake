# ---- city map movers: the art of the map's traffic and decorations (cars, scooters, the plane,
# pedestrians, gulls, balloons, confetti, waves, fans), written by map/movers/make_movers.py
# together with their templates, rendered to scenes/images/MapMovers/ ---------------------------
set(movers_picture_dir ${VYK_ASSETS_DIR}/scenes/images/MapMovers)
file(GLOB movers_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/map/movers/art/*.svg)
foreach(svg IN LISTS movers_sources)
  get_filename_component(stem ${svg} NAME_WE)
  add_custom_command(
    OUTPUT ${movers_picture_dir}/${stem}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${movers_picture_dir}
    COMMAND ${RSVG_CONVERT} --format=png --output=${movers_picture_dir}/${stem}.png ${svg}
    DEPENDS ${svg}
    COMMENT "Rendering map/movers/art/${stem}.svg"
    VERBATIM)
  list(APPEND content_outputs ${movers_picture_dir}/${stem}.png)
endforeach()
