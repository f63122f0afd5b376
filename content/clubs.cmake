# ---- the clubs of settings 2 to 4: levels/make_settings.py builds each from the first club
# (its scenes with this club's atlas and art names, the furniture recoloured from
# levels/setting<N>/palette.txt, the room and the club's own upgrades drawn), packs its art into
# atlases/Setting<N> and draws its shop icons; the walk grid is the first club's.
set(club_script ${CMAKE_CURRENT_SOURCE_DIR}/levels/make_settings.py)
set(club_first ${CMAKE_CURRENT_SOURCE_DIR}/levels/setting1)
file(GLOB club_first_art CONFIGURE_DEPENDS ${club_first}/art/*.svg)
file(GLOB club_first_effects CONFIGURE_DEPENDS RELATIVE ${club_first} ${club_first}/effects/*.vscn)
set(club_first_scenes ${club_first}/Level.vscn ${club_first}/TemplateCollection.vscn)
foreach(effect IN LISTS club_first_effects)
  list(APPEND club_first_scenes ${club_first}/${effect})
endforeach()
set(club_icon_dir ${VYK_ASSETS_DIR}/scenes/images/GameMenu/ShopIcons)
foreach(setting 2 3 4)
  set(club_levels ${VYK_ASSETS_DIR}/levels/setting${setting})
  set(club_art ${CMAKE_CURRENT_BINARY_DIR}/Setting${setting}-atlas-input)
  set(club_palette ${CMAKE_CURRENT_SOURCE_DIR}/levels/setting${setting}/palette.txt)
  set(club_outputs ${club_levels}/Level.vscn ${club_levels}/TemplateCollection.vscn
      ${CMAKE_CURRENT_BINARY_DIR}/Setting${setting}.stamp)
  foreach(effect IN LISTS club_first_effects)
    list(APPEND club_outputs ${club_levels}/${effect})
  endforeach()
  foreach(icon DancePad1_s${setting} S${setting}Plants S${setting}Mirrors S${setting}DiscoBall
          S${setting}Lights)
    list(APPEND club_outputs ${club_icon_dir}/${icon}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${club_outputs}
    COMMAND ${content_python} ${club_script} ${setting} ${club_first}
            ${CMAKE_CURRENT_SOURCE_DIR}/style/palette.txt ${club_palette} ${club_levels}
            ${club_art} ${club_icon_dir} ${RSVG_CONVERT}
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_CURRENT_BINARY_DIR}/Setting${setting}.stamp
    DEPENDS ${club_script} ${artkit} ${CMAKE_CURRENT_SOURCE_DIR}/images/GameMenu/make_shop_icons.py
            ${CMAKE_CURRENT_SOURCE_DIR}/style/palette.txt ${club_palette} ${club_first_scenes}
            ${club_first_art}
    COMMENT "Building the club of setting ${setting}"
    VERBATIM)
  set(club_atlas ${VYK_ASSETS_DIR}/atlases/Setting${setting}.png
      ${VYK_ASSETS_DIR}/atlases/Setting${setting}.xml)
  add_custom_command(
    OUTPUT ${club_atlas}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VYK_ASSETS_DIR}/atlases
    COMMAND $<TARGET_FILE:atlaspack> ${club_art} ${VYK_ASSETS_DIR}/atlases/Setting${setting}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/Setting${setting}.stamp atlaspack
    COMMENT "Packing the setting-${setting} level atlas"
    VERBATIM)
  add_custom_command(
    OUTPUT ${club_levels}/wgrid.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${club_levels}
    COMMAND $<TARGET_FILE:wgridmake> ${club_first}/wgrid.txt ${club_levels}/wgrid.bin
    DEPENDS ${club_first}/wgrid.txt wgridmake
    COMMENT "Building the walk grid of setting ${setting}"
    VERBATIM)
  list(APPEND content_outputs ${club_outputs} ${club_atlas} ${club_levels}/wgrid.bin)
endforeach()
