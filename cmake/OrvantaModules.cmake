# Declared modules. Every folder that holds application code says in its own
# CMakeLists.txt which libraries it builds from which files and what they
# link; nothing is sorted by path patterns.
#
#   orvanta_library(<name> [UI] SOURCES <files…> [LINKS <targets…>])
#     Sources compile once into <name>_obj; <name> is the static library that
#     tests and benchmarks link; the objects also go into the application's
#     shared library (libapp.so), so each singleton exists once there.
#     Without UI the library is Qt-Core-only: linking Qt Gui/Widgets or any
#     UI library fails the configuration.
#
#   orvanta_test(<name> [UI] SOURCES <files…> [LINKS <targets…>])
#     One GoogleTest program per module; CTest sees every case on its own.
#     UI tests run with the offscreen platform.

define_property(GLOBAL PROPERTY ORVANTA_APP_OBJECT_LIBS
  BRIEF_DOCS "object libraries of libapp.so" FULL_DOCS "object libraries of libapp.so")
define_property(GLOBAL PROPERTY ORVANTA_UI_LIBS
  BRIEF_DOCS "UI libraries" FULL_DOCS "libraries that may use widgets")
define_property(TARGET PROPERTY ORVANTA_UI
  BRIEF_DOCS "library uses widgets" FULL_DOCS "library uses widgets")

# Every source handed to a module, so that a file no module names is caught
# (orvanta_check_every_source_declared) instead of silently left unbuilt.
function(orvanta_note_sources)
  foreach(src ${ARGN})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY ORVANTA_DECLARED_SOURCES ${abs})
  endforeach()
endfunction()

# Fails the configuration for a source file under the given folders that
# no module declares. Files named in `EXCEPT` (absolute) are left alone.
function(orvanta_check_every_source_declared)
  cmake_parse_arguments(ARG "" "" "FOLDERS;EXCEPT" ${ARGN})
  get_property(declared GLOBAL PROPERTY ORVANTA_DECLARED_SOURCES)
  set(missing "")
  foreach(folder ${ARG_FOLDERS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    foreach(f ${found})
      if(NOT f IN_LIST declared AND NOT f IN_LIST ARG_EXCEPT)
        list(APPEND missing ${f})
      endif()
    endforeach()
  endforeach()
  if(missing)
    string(REPLACE ";" "\n  " text "${missing}")
    message(FATAL_ERROR "These files belong to no module; name their folder in a CMakeLists.txt:\n  ${text}")
  endif()
endfunction()

function(orvanta_check_core_links name)
  foreach(dep ${ARGN})
    if(dep MATCHES "^Qt6?::(Gui|Widgets|OpenGL|Test)$")
      message(FATAL_ERROR "${name} is a Qt-Core-only library and may not link ${dep}")
    endif()
    if(TARGET ${dep})
      get_target_property(ui ${dep} ORVANTA_UI)
      if(ui)
        message(FATAL_ERROR "${name} is a Qt-Core-only library and may not link the UI library ${dep}")
      endif()
    endif()
  endforeach()
endfunction()

function(orvanta_library name)
  cmake_parse_arguments(ARG "UI" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "orvanta_library(${name}): no SOURCES")
  endif()
  orvanta_note_sources(${ARG_SOURCES})
  add_library(${name}_obj OBJECT ${ARG_SOURCES})
  target_include_directories(${name}_obj PUBLIC ${ORVANTA_APP_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name}_obj PUBLIC ${ARG_LINKS} Qt6::Core Qt6::Concurrent nlohmann_json::nlohmann_json)
  add_library(${name} STATIC)
  target_link_libraries(${name} PUBLIC ${name}_obj)
  if(ARG_UI)
    target_link_libraries(${name}_obj PUBLIC Qt6::Gui Qt6::Widgets)
    set_target_properties(${name} ${name}_obj PROPERTIES ORVANTA_UI ON)
    set_property(GLOBAL APPEND PROPERTY ORVANTA_UI_LIBS ${name})
  else()
    set_target_properties(${name} ${name}_obj PROPERTIES ORVANTA_UI OFF)
    # Checked once every module is declared (a link may name a later one).
    set_property(GLOBAL APPEND PROPERTY ORVANTA_CORE_CHECKS "${name}|${ARG_LINKS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVANTA_APP_OBJECT_LIBS ${name}_obj)
endfunction()

# Run after every module is declared.
function(orvanta_check_all_core_libraries)
  get_property(checks GLOBAL PROPERTY ORVANTA_CORE_CHECKS)
  foreach(entry ${checks})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(REMOVE_AT parts 0)
    string(REPLACE " " ";" links "${parts}")
    orvanta_check_core_links(${name} ${links})
  endforeach()
endfunction()

# Seconds a test case may run; the sanitizer build raises it, since its
# programs run several times slower.
set(ORVANTA_TEST_TIMEOUT 300 CACHE STRING "Seconds a test case may run")

function(orvanta_test name)
  # SERIAL: the program's cases run alone (they measure time).
  cmake_parse_arguments(ARG "UI;SERIAL" "" "SOURCES;LINKS" ${ARGN})
  orvanta_note_sources(${ARG_SOURCES})
  if(ARG_UI)
    add_executable(${name} ${ARG_SOURCES} ${ORVANTA_TESTS_DIR}/support/ui_test_main.cpp)
    target_link_libraries(${name} PRIVATE orv_test_support ${ARG_LINKS} Qt6::Widgets Qt6::Gui)
  else()
    add_executable(${name} ${ARG_SOURCES} ${ORVANTA_TESTS_DIR}/support/core_test_main.cpp)
    target_link_libraries(${name} PRIVATE orv_test_support ${ARG_LINKS})
  endif()
  set(serial "")
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  # Plain case names ("Stores/Suite.Case/local"): stable, so that
  # --rerun-failed and the timing data find the same case again.
  gtest_discover_tests(${name}
    NO_PRETTY_TYPES NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ORVANTA_TEST_TIMEOUT} ${serial})
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# so a new feature needs no line in a shared list.
function(orvanta_add_module_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# The sources (*.cpp, *.h) directly inside each named folder, relative to the
# current folder; subfolders are named on their own.
#   orvanta_sources(<out> <folder…>)      "." is the current folder itself
function(orvanta_sources out)
  set(files "")
  foreach(folder ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A name that gathers finer libraries, for the modules that link a whole
# layer at once (UI when any of them is a UI library).
#   orvanta_group(<name> [UI] LINKS <targets…>)
function(orvanta_group name)
  cmake_parse_arguments(ARG "UI" "" "LINKS" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  if(ARG_UI)
    set_target_properties(${name} PROPERTIES ORVANTA_UI ON)
  else()
    set_target_properties(${name} PROPERTIES ORVANTA_UI OFF)
    set_property(GLOBAL APPEND PROPERTY ORVANTA_CORE_CHECKS "${name}|${ARG_LINKS}")
  endif()
endfunction()
