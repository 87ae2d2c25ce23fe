# The folders of the tree in layers: a file includes the project's headers of
# its own folder and of folders listed before it, never of one listed after
# it, so no two folders can include each other. Every folder that holds
# sources has its place here; a folder inside a listed one shares its place.
#   cmake -D SOURCE_DIR=<top of the tree> -P tests/include_order.cmake
# fails naming each include that reaches up, and each file outside the list.
cmake_minimum_required(VERSION 3.25)

set(layers
  platform/handles         # one owner for the C libraries' handles (header only)
  platform/kernel32        # threads and their waits
  platform/runtime         # texts, numbers, memory files, the message pump (Qt Core)
  platform/user32          # waiting for a thread's messages
  platform/codepage        # GBK and UTF-16 (ICU)
  platform/wininet         # HTTP exchanges and cookies (libcurl)
  platform/internet        # a URL's content, over wininet
  platform/com             # COM objects and the regular-expression object (PCRE2)
  platform/bass            # audio streams (GStreamer)
  platform/ui_kit          # units, skins and skinned windows (Qt Widgets)
  platform/runtime_window  # the program's windows, message boxes and window thread
  web                      # web_request and its helpers
  regex                    # the regular-expression routines
  player                   # the player itself
  tools/skin_generator     # draws the skins at build time
  tools/radio_service      # the stand-in radio service
  tests                    # tests: any folder above, and the helpers of other tests
  bench)                   # benchmarks: anything
set(top_folders platform web regex player tools tests bench)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Give the top of the tree: -D SOURCE_DIR=...")
endif()

# The place in `layers` of a project path (a file or an include), in `out`:
# that of the longest listed folder holding it, or -1.
function(layer_of path out)
  set(best -1)
  set(best_length 0)
  set(index 0)
  foreach(layer IN LISTS layers)
    string(LENGTH "${layer}" length)
    string(FIND "${path}/" "${layer}/" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${index})
      set(best_length ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

set(faults "")
set(file_count 0)
foreach(top IN LISTS top_folders)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.cpp")
  foreach(source IN LISTS sources)
    math(EXPR file_count "${file_count} + 1")
    layer_of("${source}" own)
    if(own EQUAL -1)
      string(APPEND faults "  ${source}: its folder has no place in the list\n")
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      # A bare name is a header beside the file.
      if(NOT header MATCHES "/")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" first "${header}")
      if(NOT first IN_LIST top_folders)
        continue()
      endif()
      layer_of("${header}" theirs)
      if(theirs EQUAL -1)
        string(APPEND faults "  ${source} includes ${header}, whose folder has no place in the list\n")
      elseif(theirs GREATER own)
        list(GET layers ${own} own_name)
        list(GET layers ${theirs} their_name)
        string(APPEND faults "  ${source} includes ${header}: ${their_name} lies above ${own_name}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the order of the folders (tests/include_order.cmake):\n${faults}")
endif()
message(STATUS "${file_count} files include only their own folder and those below it")
