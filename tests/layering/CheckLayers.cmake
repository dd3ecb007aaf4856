# Fails when the folders of src/ break their layers (docs/architecture.md). Every folder that holds code
# has a rank in the table below. A file includes headers of its own folder and of folders of a lower
# rank only: never of a higher rank, never of another folder of the same rank. The folders ending in _ui
# feed brimvale_gui and the others brimvale_core, so a core folder never includes a _ui folder and each
# folder adds its sources to its own library alone. brimvale-send (app/send) includes app/ and the path
# check (platform/IncomingPath.h) alone, and nothing includes it. A folder missing from the table fails the check until it is given a rank.
# Run as: cmake -DSOURCE_DIR=<folder holding src/> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

# folder, rank; lowest first.
set(layers
  platform          0
  settings          1
  model             2
  shelf             3
  windows           3
  tools/archive     4
  tools/rename      4
  tools/flatten     4
  tools/convert     4
  hotkeys           4
  inbound           4
  favorites         5
  app               6
  platform_ui       7
  windows_ui        8
  hotkeys_ui        8
  tools_ui          8
  tools_ui/archive  9
  tools_ui/rename   9
  tools_ui/flatten  9
  tools_ui/convert  9
  shelf_ui         10
  tutorial_ui      11
  settings_ui      12
  app_ui           13
)
# The brimvale-send program: QtCore and QtDBus only, so it starts fast.
set(send_folder app/send)
set(send_may_include app)
set(send_may_include_header platform/IncomingPath.h)

set(folders "")
list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR next "${index} + 1")
  list(GET layers ${index} folder)
  list(GET layers ${next} rank)
  set("rank_${folder}" ${rank})
  list(APPEND folders ${folder})
endforeach()

function(is_ui folder result)
  if(folder MATCHES "^[a-z]+_ui(/|$)")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(violations "")
set(unplaced "")

# Each folder's sources go to its own library.
file(GLOB_RECURSE lists RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*/CMakeLists.txt")
list(SORT lists)
foreach(list_file IN LISTS lists)
  string(REGEX REPLACE "^src/(.*)/CMakeLists.txt$" "\\1" folder "${list_file}")
  if(NOT DEFINED "rank_${folder}")
    continue()
  endif()
  is_ui(${folder} ui)
  if(ui)
    set(own brimvale_gui)
    set(other brimvale_core)
  else()
    set(own brimvale_core)
    set(other brimvale_gui)
  endif()
  file(STRINGS "${SOURCE_DIR}/${list_file}" adds REGEX "(target_sources|qt_add_resources)[ \t]*\\([ \t]*${other}[ \t)]")
  if(adds)
    list(APPEND violations "${list_file} adds sources to ${other}: ${folder} feeds ${own} alone")
  endif()
endforeach()

# Every include points down.
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  get_filename_component(directory "${source}" DIRECTORY)
  string(REGEX REPLACE "^src/?" "" folder "${directory}")
  if(NOT DEFINED "rank_${folder}" AND NOT folder STREQUAL send_folder)
    if(NOT folder IN_LIST unplaced)
      list(APPEND unplaced "${folder}")
      list(APPEND violations "src/${folder}: the folder has no rank in tests/layering/CheckLayers.cmake")
    endif()
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    # A path from the file's own folder (a bare name, ./ or ../) is resolved the way the compiler does.
    if(header MATCHES "^\\.\\.?/" OR NOT header MATCHES "/")
      if(NOT EXISTS "${SOURCE_DIR}/${directory}/${header}")
        continue()
      endif()
      cmake_path(SET resolved NORMALIZE "${directory}/${header}")
      if(NOT resolved MATCHES "^src/(.+)$")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
    endif()
    get_filename_component(target "${header}" DIRECTORY)
    if(target STREQUAL folder)
      continue()
    endif()
    # Only our own folders count: system and library headers (sys/, libavformat/, QtCore/…) do not.
    if(NOT DEFINED "rank_${target}" AND NOT target STREQUAL send_folder)
      if(target STREQUAL "" OR NOT IS_DIRECTORY "${SOURCE_DIR}/src/${target}")
        continue()
      endif()
    endif()

    set(what "${source} includes ${header}")
    if(folder STREQUAL send_folder)
      if(NOT target STREQUAL send_may_include AND NOT header STREQUAL send_may_include_header)
        list(APPEND violations
             "${what}: ${send_folder} includes ${send_may_include}/ and ${send_may_include_header} alone")
      endif()
      continue()
    endif()
    if(target STREQUAL send_folder)
      list(APPEND violations "${what}: nothing includes ${send_folder}")
      continue()
    endif()
    if(NOT DEFINED "rank_${target}")
      list(APPEND violations "${what}: ${target} has no rank in tests/layering/CheckLayers.cmake")
      continue()
    endif()
    is_ui(${folder} folder_ui)
    is_ui(${target} target_ui)
    set(ranks "${folder} (${rank_${folder}}) → ${target} (${rank_${target}})")
    if(target_ui AND NOT folder_ui)
      list(APPEND violations "${what}: a core folder includes a _ui folder, ${ranks}")
    elseif(rank_${target} GREATER rank_${folder})
      list(APPEND violations "${what}: upward, ${ranks}")
    elseif(rank_${target} EQUAL rank_${folder})
      list(APPEND violations "${what}: sideways within one rank, ${ranks}")
    endif()
  endforeach()
endforeach()

if(violations)
  foreach(violation IN LISTS violations)
    message(NOTICE "  ${violation}")
  endforeach()
  list(LENGTH violations broken)
  message(FATAL_ERROR "CheckLayers: ${broken} break(s) of the layers, listed above")
endif()
list(LENGTH sources count)
message(STATUS "CheckLayers: ${count} files, every include points down")
