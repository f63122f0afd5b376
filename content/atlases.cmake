# ---- the shared atlases the intro loads before any screen: pictures already rendered into the
# assets folder, packed again with their paths below it as names ("scenes/images/Map/MapButton.png"),
# so that a screen asking for the loose picture gets its atlas frame once the atlas is loaded.
# The loose files stay for whatever asks first (a tool, a test without the intro). Whole-screen
# backgrounds stay loose: one quad each, and beside anything else they would double the atlas.
#   velmora_picture_atlas(<name> <asset-relative png>...) -> atlases/<name>.png and .xml
function(velmora_picture_atlas atlas_name)
  set(input_dir ${CMAKE_CURRENT_BINARY_DIR}/${atlas_name}-pictures-input)
  set(pngs)
  set(folders)
  foreach(relative IN LISTS ARGN)
    get_filename_component(folder ${relative} DIRECTORY)
    list(APPEND folders ${folder})
    list(APPEND pngs ${VYK_ASSETS_DIR}/${relative})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  # One copy per folder: the packer names each picture by its path below the input folder.
  set(copies)
  foreach(folder IN LISTS folders)
    set(in_folder)
    foreach(relative IN LISTS ARGN)
      get_filename_component(own ${relative} DIRECTORY)
      if(own STREQUAL folder)
        list(APPEND in_folder ${VYK_ASSETS_DIR}/${relative})
      endif()
    endforeach()
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory ${input_dir}/${folder}
         COMMAND ${CMAKE_COMMAND} -E copy ${in_folder} ${input_dir}/${folder})
  endforeach()
  velmora_pack_atlas(${atlas_name} ${input_dir} "Packing the ${atlas_name} atlas" SUBFOLDERS
                     DEPENDS ${pngs} STAGE ${copies})
  set(content_outputs ${content_outputs} PARENT_SCOPE)
endfunction()

# The city map: its badges, buttons and stars and the traffic and decorations that move over it
# (the people walking in it go to CharactersS).
set(map_atlas_pictures)
set(small_people_pictures)
foreach(svg IN LISTS map_picture_sources)
  get_filename_component(stem ${svg} NAME_WE)
  list(APPEND map_atlas_pictures scenes/images/Map/${stem}.png)
endforeach()
foreach(svg IN LISTS movers_sources)
  get_filename_component(stem ${svg} NAME_WE)
  if(stem MATCHES "^(human|cheerer)[0-9]")
    list(APPEND small_people_pictures scenes/images/MapMovers/${stem}.png)
  else()
    list(APPEND map_atlas_pictures scenes/images/MapMovers/${stem}.png)
  endif()
endforeach()
velmora_picture_atlas(Map ${map_atlas_pictures})
# The characters drawn small: the people of the city map, walking and cheering.
velmora_picture_atlas(CharactersS ${small_people_pictures})
# The main menu's frame, the panel that every menu and pop-up stands on. (The white that dims
# what lies behind a pop-up stays loose: stretched over the screen, it would draw the atlas's
# clear border as a frame.)
velmora_picture_atlas(MainMenu scenes/images/Panel.png)
# The pictures the club's places show: the queue box's notes and the sandwich machine's
# products.
set(locations_atlas_pictures)
foreach(png IN LISTS note_pngs)
  file(RELATIVE_PATH relative ${VYK_ASSETS_DIR} ${png})
  list(APPEND locations_atlas_pictures ${relative})
endforeach()
foreach(name IN LISTS sandwich_names)
  file(RELATIVE_PATH relative ${VYK_ASSETS_DIR} ${sandwich_machine_icon_dir}/${name}.png)
  list(APPEND locations_atlas_pictures ${relative})
endforeach()
velmora_picture_atlas(Locations ${locations_atlas_pictures})
