# The layer rule: every #include under src/, tools/, tests/, fuzz/, bench/ and data/
# that reaches a file of the checkout points at the includer's own layer or
# one below it, in the order docs/architecture.md gives (lowest first), and
# no feature folder includes another; the two stated exceptions are
# automation driving the media card's player control and Smart Focus reading
# the records (*_records.h) of the cards it watches.
#
# An include is judged by the file it reaches, whatever its spelling:
# "folder/x.h", <folder/x.h> and "../folder/x.h" alike. A quoted name is
# looked up beside the includer first, as the compiler does, then in src/;
# a test's bare name also in tests/support/ and the other test folders.
#
# Who includes:
# - src/<folder>/ and tests/<folder>/ (its fakes and fixtures too) are
#   <folder>; tools/ has its own layer; the files at the top of src/ are the
#   app's entry.
# - tests/ may reach tests/support/, which holds fakes of several folders:
#   what a support header reaches counts as reached by each test including
#   it. The shell's tests also reach the settings window, whose library they
#   link as the app does (the application delegate opens the window).
# - fuzz/<folder>_<what>.cpp and bench/<folder>_<what>.cpp are <folder>, as
#   they link that folder's library; any other file there links only core.
# - data/ (the build's icon writer) compiles the card kit's app mark and
#   links only Qt: it may reach cards/ and what is below it.
# Every library sees the whole of src/, so only this check holds the rule.
#
#   cmake -DSOURCE_DIR=<checkout> -P tests/layer_rule.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "layer rule: give -DSOURCE_DIR=<checkout>")
endif()

# Each folder's layer; the features share one, and the files at the top of
# src/ (the app's entry) are the highest.
set(features media automation timers reminders calendar systemstats usage agents smartfocus)
set(layer_core 0)
set(layer_calendardata 1)
set(layer_platform 2)
set(layer_cards 3)
set(layer_data 4)
set(layer_settings 4)
set(layer_input 5)
foreach(feature IN LISTS features)
  set(layer_${feature} 6)
endforeach()
set(layer_calendarstore 7)
set(layer_tools 7)
set(layer_desktopcalendars 8)
set(layer_shell 9)
set(layer_settingswindow 10)
set(layer_entry 11)
set(folders core calendardata platform cards settings input ${features} calendarstore desktopcalendars shell
    settingswindow)

function(layer_rule_allows from to header test out)
  set(allowed OFF)
  if(from STREQUAL to)
    set(allowed ON)
  elseif(from IN_LIST features AND to IN_LIST features)
    if(from STREQUAL "automation" AND to STREQUAL "media")
      set(allowed ON)
    elseif(from STREQUAL "smartfocus" AND header MATCHES "_records\\.h$")
      set(allowed ON)
    endif()
  elseif(layer_${to} LESS layer_${from})
    set(allowed ON)
  elseif(test AND from STREQUAL "shell" AND to STREQUAL "settingswindow")
    set(allowed ON)
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# The folder a file of the checkout belongs to: a layer's name, "support"
# for the tests' shared kit, or empty for a file outside the rule.
function(layer_rule_owner file out)
  set(owner "")
  if(file MATCHES "^src/([a-z]+)/")
    set(owner ${CMAKE_MATCH_1})
  elseif(file MATCHES "^src/[^/]+$")
    set(owner entry)
  elseif(file MATCHES "^tools/")
    set(owner tools)
  elseif(file MATCHES "^data/")
    set(owner data)
  elseif(file MATCHES "^tests/support/")
    set(owner support)
  elseif(file MATCHES "^tests/([a-z]+)/")
    set(owner ${CMAKE_MATCH_1})
  elseif(file MATCHES "^tests/[^/]+$")
    set(owner entry)
  elseif(file MATCHES "^(fuzz|bench)/([^/]+)$")
    set(owner core)
    set(name ${CMAKE_MATCH_2})
    foreach(folder IN LISTS folders)
      if(name MATCHES "^${folder}_")
        set(owner ${folder})
      endif()
    endforeach()
  endif()
  set(${out} ${owner} PARENT_SCOPE)
endfunction()

# The checkout's file an include reaches (relative to SOURCE_DIR), or empty
# for a header from elsewhere (the system, a library, a generated file).
function(layer_rule_target file quoted path out)
  get_filename_component(folder ${file} DIRECTORY)
  set(candidates)
  if(quoted)
    list(APPEND candidates "${folder}/${path}")
  endif()
  list(APPEND candidates "src/${path}")
  if(file MATCHES "^tests/")
    list(APPEND candidates "tests/support/${path}")
    file(GLOB others RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/tests/*/${path})
    list(APPEND candidates ${others})
  endif()
  foreach(candidate IN LISTS candidates)
    cmake_path(SET candidate NORMALIZE "${candidate}")
    if(NOT candidate MATCHES "^\\.\\./" AND EXISTS ${SOURCE_DIR}/${candidate}
       AND NOT IS_DIRECTORY ${SOURCE_DIR}/${candidate})
      set(${out} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  # A header of a source folder that is not there (yet) still names its folder.
  set(target "")
  if(path MATCHES "^([a-z]+)/" AND CMAKE_MATCH_1 IN_LIST folders)
    set(target "src/${path}")
  endif()
  set(${out} ${target} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
     ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/fuzz/*.h ${SOURCE_DIR}/fuzz/*.cpp
     ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/data/*.h ${SOURCE_DIR}/data/*.cpp)
list(FILTER files EXCLUDE REGEX "^fuzz/corpus/")
list(SORT files)

# Every file's reached targets: "<target file>" per include of the checkout.
set(breaches 0)
foreach(file IN LISTS files)
  layer_rule_owner(${file} from)
  if(from STREQUAL "" OR (NOT from STREQUAL "support" AND NOT DEFINED layer_${from}))
    message(SEND_ERROR "${file}: the folder ${from} has no layer; add it to tests/layer_rule.cmake and docs/architecture.md")
    math(EXPR breaches "${breaches} + 1")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  set(reached)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1;\\2" parts "${line}")
    list(GET parts 0 delimiter)
    list(GET parts 1 path)
    set(quoted OFF)
    if(delimiter STREQUAL "\"")
      set(quoted ON)
    endif()
    layer_rule_target(${file} ${quoted} "${path}" target)
    if(NOT target STREQUAL "")
      list(APPEND reached ${target})
    endif()
  endforeach()
  set(owner_${file} ${from})
  set(reached_${file} ${reached})
endforeach()

# What each support header reaches through the support headers it includes,
# to a fixed point (at most one round per support header).
set(support_files ${files})
list(FILTER support_files INCLUDE REGEX "^tests/support/")
list(LENGTH support_files rounds)
foreach(round RANGE ${rounds})
  set(grew OFF)
  foreach(file IN LISTS support_files)
    set(all ${reached_${file}})
    foreach(target IN LISTS reached_${file})
      if(target MATCHES "^tests/support/" AND DEFINED reached_${target})
        list(APPEND all ${reached_${target}})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES all)
    list(LENGTH all after)
    list(LENGTH reached_${file} before)
    if(after GREATER before)
      set(reached_${file} ${all})
      set(grew ON)
    endif()
  endforeach()
  if(NOT grew)
    break()
  endif()
endforeach()

foreach(file IN LISTS files)
  if(NOT DEFINED owner_${file})
    continue()
  endif()
  set(from ${owner_${file}})
  if(from STREQUAL "support")
    continue()  # judged where it is included
  endif()
  set(test OFF)
  if(file MATCHES "^tests/")
    set(test ON)
  endif()
  foreach(direct IN LISTS reached_${file})
    set(targets ${direct})
    set(via "")
    if(direct MATCHES "^tests/support/")
      if(NOT test AND file MATCHES "^(src|tools|data)/")
        message(SEND_ERROR "${file} includes ${direct}: only tests use the tests' support")
        math(EXPR breaches "${breaches} + 1")
        continue()
      endif()
      set(targets ${reached_${direct}})
      set(via " (through ${direct})")
    endif()
    foreach(target IN LISTS targets)
      layer_rule_owner(${target} to)
      if(to STREQUAL "support" OR to STREQUAL "")
        continue()
      endif()
      if(target MATCHES "^(tests|fuzz|bench)/" AND file MATCHES "^(src|tools|data)/")
        message(SEND_ERROR "${file} includes ${target}: the app's code includes no test, fuzz or bench file")
        math(EXPR breaches "${breaches} + 1")
        continue()
      endif()
      get_filename_component(header ${target} NAME)
      layer_rule_allows(${from} ${to} ${header} ${test} allowed)
      if(NOT allowed)
        message(SEND_ERROR "${file} includes ${target}${via}: ${from} may not include ${to}")
        math(EXPR breaches "${breaches} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
list(LENGTH files checked)
if(breaches GREATER 0)
  message(FATAL_ERROR "${breaches} include(s) against the layer rule")
endif()
message(STATUS "layer rule: ${checked} files, every include points down")
