# Declared modules. Every folder that holds application code says in its own
# CMakeLists.txt which libraries it builds from which files, what they link
# and which role each plays; nothing is sorted by path patterns.
#
#   orvanta_library(<name> [UI] ROLE <role> SOURCES <files…> [LINKS <targets…>])
#     Sources compile once into <name>_obj; <name> is the static library that
#     tests and benchmarks link; the objects also go into one of the
#     application's shared libraries (libapp.so, or libapp_server.so for the
#     server's roles), so each singleton exists once there.
#     Without UI the library is Qt-Core-only: linking Qt Gui/Widgets or any
#     UI library fails the configuration.
#
#   orvanta_feature(<feature> [CORE <links…>] [REMOTE <links…>] [SERVER <links…>]
#                   [UI <links…>] [STORES <function>] [ROUTES <functions…>]
#                   [SCREENS <function>] [DEPENDS <features…>])
#     A feature's libraries, one per role named, from the folders of the
#     feature layout (README, "Adding a feature"), what the two composition
#     roots call of it, and (DEPENDS) the other features it uses.
#
#   orvanta_test(<name> [UI] SOURCES <files…> [LINKS <targets…>])
#     One GoogleTest program per module; CTest sees every case on its own.
#     UI tests run with the offscreen platform.
#
# Roles, and what a library of each may link (tests/core/module_layering_test
# checks the declared links and the includes against this table, read from
# the module table written at configure time):
#   foundation     core/, a1/, shared/ without api and widgets, worksheet/: foundation
#   foundation_ui  the UI kit over it: foundation, foundation_ui
#   transport      the HTTP client (shared/api): foundation
#   spine          the server's spine: foundation, core (the users its guards read)
#   core           a feature's records, domain and local store: foundation, core
#   remote         a feature's store over the server: foundation, transport, core, remote
#   server         a feature's routes: foundation, transport, core, spine
#   ui             a feature's screens: foundation, foundation_ui, transport, core, remote, ui
#   server_root    the server's composition root: foundation, transport, spine, core, server
#   desktop_root   the desktop's composition root: all but spine, server and server_root
#   entry          the program's entry: everything
set(ORVANTA_ROLES foundation foundation_ui transport spine core remote server ui server_root desktop_root entry)
set(ORVANTA_UI_ROLES foundation_ui ui desktop_root entry)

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
    message(FATAL_ERROR "These files belong to no module; name their folder in a CMakeLists.txt (a file of tests/support/ in one of the two lists of tests/CMakeLists.txt):\n  ${text}")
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

function(orvanta_check_role name role ui)
  if(NOT role)
    message(FATAL_ERROR "${name}: no ROLE (one of ${ORVANTA_ROLES})")
  endif()
  if(NOT role IN_LIST ORVANTA_ROLES)
    message(FATAL_ERROR "${name}: unknown ROLE ${role} (one of ${ORVANTA_ROLES})")
  endif()
  if(ui AND NOT role IN_LIST ORVANTA_UI_ROLES)
    message(FATAL_ERROR "${name}: a ${role} library is Qt-Core-only and cannot be UI")
  endif()
endfunction()

# Records a module for the layering table (orvanta_write_module_table).
function(orvanta_record_module name role ui links sources)
  set(rel "")
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH r ${CMAKE_SOURCE_DIR} ${abs})
    list(APPEND rel ${r})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ORVANTA_MODULES ${name})
  set_property(GLOBAL PROPERTY ORVANTA_MODULE_${name}_ROLE ${role})
  set_property(GLOBAL PROPERTY ORVANTA_MODULE_${name}_UI ${ui})
  set_property(GLOBAL PROPERTY ORVANTA_MODULE_${name}_LINKS ${links})
  set_property(GLOBAL PROPERTY ORVANTA_MODULE_${name}_SOURCES ${rel})
endfunction()

function(orvanta_library name)
  cmake_parse_arguments(ARG "UI" "ROLE" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "orvanta_library(${name}): no SOURCES")
  endif()
  orvanta_check_role(${name} "${ARG_ROLE}" ${ARG_UI})
  orvanta_record_module(${name} ${ARG_ROLE} ${ARG_UI} "${ARG_LINKS}" "${ARG_SOURCES}")
  set_property(GLOBAL APPEND PROPERTY ORVANTA_ROLE_${ARG_ROLE}_LIBS ${name})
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

# Whether any of the links reaches (through the declared links) a library of
# one of the roles.
function(orvanta_links_reach_role out)
  cmake_parse_arguments(ARG "" "" "ROLES;LINKS" ${ARGN})
  set(todo ${ARG_LINKS})
  set(seen "")
  while(todo)
    list(POP_FRONT todo next)
    if(next IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${next})
    get_property(role GLOBAL PROPERTY ORVANTA_MODULE_${next}_ROLE)
    if(role AND role IN_LIST ARG_ROLES)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_property(links GLOBAL PROPERTY ORVANTA_MODULE_${next}_LINKS)
    list(APPEND todo ${links})
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(orvanta_test name)
  # SERIAL: the program's cases run alone (they measure time).
  cmake_parse_arguments(ARG "UI;SERIAL" "" "SOURCES;LINKS" ${ARGN})
  orvanta_note_sources(${ARG_SOURCES})
  # The server harness (orv_test_server) only where the program tests
  # something that talks HTTP.
  set(support orv_test_support)
  orvanta_links_reach_role(talks_http
    ROLES transport spine remote server server_root desktop_root entry LINKS ${ARG_LINKS})
  if(talks_http)
    set(support orv_test_server)
  endif()
  if(ARG_UI)
    add_executable(${name} ${ARG_SOURCES} ${ORVANTA_TESTS_DIR}/support/ui_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${support} ${ARG_LINKS} Qt6::Widgets Qt6::Gui)
  else()
    add_executable(${name} ${ARG_SOURCES} ${ORVANTA_TESTS_DIR}/support/core_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${support} ${ARG_LINKS})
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
#   orvanta_group(<name> [UI] ROLE <role> LINKS <targets…>)
function(orvanta_group name)
  cmake_parse_arguments(ARG "UI" "ROLE" "LINKS" ${ARGN})
  orvanta_check_role(${name} "${ARG_ROLE}" ${ARG_UI})
  orvanta_record_module(${name} ${ARG_ROLE} ${ARG_UI} "${ARG_LINKS}" "")
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  if(ARG_UI)
    set_target_properties(${name} PROPERTIES ORVANTA_UI ON)
  else()
    set_target_properties(${name} PROPERTIES ORVANTA_UI OFF)
    set_property(GLOBAL APPEND PROPERTY ORVANTA_CORE_CHECKS "${name}|${ARG_LINKS}")
  endif()
endfunction()

# The libraries of one role, in the order they were declared.
function(orvanta_libraries_of_role out role)
  get_property(libs GLOBAL PROPERTY ORVANTA_ROLE_${role}_LIBS)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Keeps a feature's registration functions for a composition root, with the
# headers of the role's folder that declare such functions.
function(orvanta_note_registrations feature property functions role given sources header_pattern)
  if(NOT functions)
    return()
  endif()
  if(NOT role IN_LIST given)
    message(FATAL_ERROR "orvanta_feature(${feature}): ${functions} need the ${role} role")
  endif()
  set(headers "")
  foreach(f ${sources})
    if(f MATCHES "${header_pattern}")
      file(RELATIVE_PATH r ${ORVANTA_APP_DIR} ${f})
      list(APPEND headers ${r})
    endif()
  endforeach()
  if(NOT headers)
    message(FATAL_ERROR "orvanta_feature(${feature}): no header for ${functions} (${header_pattern})")
  endif()
  string(REPLACE ";" "," headers "${headers}")
  foreach(function ${functions})
    set_property(GLOBAL APPEND PROPERTY ${property} "${feature}|${function}|${headers}")
  endforeach()
endfunction()

# A feature's libraries from its folders, one per role named:
#   CORE    orv_<feature>: data/ and domain/ without data/remote_* (records,
#           pure logic, the local store, the wire mapping)
#   REMOTE  orv_<feature>_remote: data/remote_* (the store over the server);
#           links the feature's core and the HTTP client
#   SERVER  orv_<feature>_server: server/ (the routes); links the core and
#           the server's spine
#   UI      orv_<feature>_ui: presentation/ (view models and screens); links
#           the core and the UI kit
# Each keyword takes the further libraries that role links. STORES names the
# function (declared in data/<feature>_stores.h) that provides the feature's
# store builders to the desktop's repository factory; data/<feature>_stores.*
# join the remote library, which sees both forms of a store, or the core one
# when the feature has no remote side. ROUTES names each function of
# server/*_routes.h that makes one of the feature's routers (ApiRouter from
# the ServerContext or from nothing), mounted by the server's root in that
# order; SCREENS the function of presentation/*_screen_routes.h that
# registers the feature's desktop routes. DEPENDS names the features this one
# may use, each directly (none through another): the layering test refuses
# an include or link of an undeclared feature, a declared one left unused,
# and a cycle among the declarations.
function(orvanta_feature feature)
  cmake_parse_arguments(ARG "" "STORES;SCREENS" "CORE;REMOTE;SERVER;UI;ROUTES;DEPENDS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY ORVANTA_FEATURES ${feature})
  set_property(GLOBAL PROPERTY ORVANTA_FEATURE_${feature}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY ORVANTA_FEATURE_${feature}_DEPENDS ${ARG_DEPENDS})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(given "")
  foreach(role CORE REMOTE SERVER UI)
    if(DEFINED ARG_${role} OR role IN_LIST ARG_KEYWORDS_MISSING_VALUES)
      list(APPEND given ${role})
    endif()
  endforeach()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orvanta_feature(${feature}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()

  file(GLOB core_sources CONFIGURE_DEPENDS ${dir}/data/*.cpp ${dir}/data/*.h ${dir}/domain/*.cpp ${dir}/domain/*.h)
  list(FILTER core_sources EXCLUDE REGEX "/data/remote_[^/]*$")
  file(GLOB remote_sources CONFIGURE_DEPENDS ${dir}/data/remote_*.cpp ${dir}/data/remote_*.h)
  file(GLOB server_sources CONFIGURE_DEPENDS ${dir}/server/*.cpp ${dir}/server/*.h)
  file(GLOB ui_sources CONFIGURE_DEPENDS ${dir}/presentation/*.cpp ${dir}/presentation/*.h)
  if(ARG_STORES)
    set(stores_sources ${dir}/data/${feature}_stores.cpp ${dir}/data/${feature}_stores.h)
    foreach(f ${stores_sources})
      if(NOT EXISTS ${f})
        message(FATAL_ERROR "orvanta_feature(${feature}): STORES needs ${f}")
      endif()
    endforeach()
    if("REMOTE" IN_LIST given)
      list(REMOVE_ITEM core_sources ${stores_sources})
      list(APPEND remote_sources ${stores_sources})
    endif()
    set_property(GLOBAL APPEND PROPERTY ORVANTA_STORE_PROVIDERS
      "features/${feature}/data/${feature}_stores.h|${ARG_STORES}")
  endif()
  orvanta_note_registrations(${feature} ORVANTA_ROUTE_REGISTRATIONS "${ARG_ROUTES}" SERVER "${given}"
    "${server_sources}" "_routes\\.h$")
  orvanta_note_registrations(${feature} ORVANTA_SCREEN_REGISTRATIONS "${ARG_SCREENS}" UI "${given}"
    "${ui_sources}" "_screen_routes\\.h$")

  set(core orv_${feature})
  foreach(role CORE REMOTE SERVER UI)
    string(TOLOWER ${role} lower)
    set(sources ${${lower}_sources})
    if(NOT role IN_LIST given)
      if(sources)
        message(FATAL_ERROR "orvanta_feature(${feature}): files for ${role} but no ${role} role: ${sources}")
      endif()
      continue()
    endif()
    if(NOT sources)
      message(FATAL_ERROR "orvanta_feature(${feature}): ${role} named but its folder has no sources")
    endif()
    set(links ${ARG_${role}})
    if(NOT role STREQUAL "CORE" AND "CORE" IN_LIST given)
      list(PREPEND links ${core})
    endif()
    if(role STREQUAL "CORE")
      orvanta_library(${core} ROLE core SOURCES ${sources} LINKS ${links})
    elseif(role STREQUAL "REMOTE")
      orvanta_library(${core}_remote ROLE remote SOURCES ${sources} LINKS ${links} orv_api)
    elseif(role STREQUAL "SERVER")
      orvanta_library(${core}_server ROLE server SOURCES ${sources} LINKS ${links} orv_server)
    else()
      orvanta_library(${core}_ui UI ROLE ui SOURCES ${sources} LINKS ${links} orv_foundation_ui)
    endif()
  endforeach()
endfunction()

# Writes every declared module (role, widgets or not, links, sources) and the
# folders of Qt's widget headers as JSON, for the layering test.
function(orvanta_write_module_table path)
  get_property(modules GLOBAL PROPERTY ORVANTA_MODULES)
  set(json "{\n  \"guiHeaderFolders\": [")
  set(sep "")
  foreach(target Qt6::Gui Qt6::Widgets Qt6::OpenGL Qt6::PrintSupport)
    if(TARGET ${target})
      get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(d ${dirs})
        if(d MATCHES "/Qt(Gui|Widgets|OpenGL|PrintSupport)$")
          string(APPEND json "${sep}\"${d}\"")
          set(sep ", ")
        endif()
      endforeach()
    endif()
  endforeach()
  string(APPEND json "],\n  \"modules\": [")
  set(msep "\n")
  foreach(m ${modules})
    get_property(role GLOBAL PROPERTY ORVANTA_MODULE_${m}_ROLE)
    get_property(ui GLOBAL PROPERTY ORVANTA_MODULE_${m}_UI)
    get_property(links GLOBAL PROPERTY ORVANTA_MODULE_${m}_LINKS)
    get_property(sources GLOBAL PROPERTY ORVANTA_MODULE_${m}_SOURCES)
    if(ui)
      set(ui true)
    else()
      set(ui false)
    endif()
    string(APPEND json "${msep}    {\"name\": \"${m}\", \"role\": \"${role}\", \"ui\": ${ui}, \"links\": [")
    set(sep "")
    foreach(l ${links})
      string(APPEND json "${sep}\"${l}\"")
      set(sep ", ")
    endforeach()
    string(APPEND json "], \"sources\": [")
    set(sep "")
    foreach(src ${sources})
      string(APPEND json "${sep}\"${src}\"")
      set(sep ", ")
    endforeach()
    string(APPEND json "]}")
    set(msep ",\n")
  endforeach()
  string(APPEND json "\n  ],\n  \"features\": [")
  get_property(features GLOBAL PROPERTY ORVANTA_FEATURES)
  set(msep "\n")
  foreach(f ${features})
    get_property(folder GLOBAL PROPERTY ORVANTA_FEATURE_${f}_FOLDER)
    get_property(depends GLOBAL PROPERTY ORVANTA_FEATURE_${f}_DEPENDS)
    string(APPEND json "${msep}    {\"name\": \"${f}\", \"folder\": \"${folder}\", \"depends\": [")
    set(sep "")
    foreach(d ${depends})
      string(APPEND json "${sep}\"${d}\"")
      set(sep ", ")
    endforeach()
    string(APPEND json "]}")
    set(msep ",\n")
  endforeach()
  string(APPEND json "\n  ]\n}\n")
  file(CONFIGURE OUTPUT ${path} CONTENT "${json}" @ONLY)
endfunction()

# Writes the desktop's call of every feature's store provider (declared by
# orvanta_feature's STORES), so the repository factory names no feature.
function(orvanta_write_store_providers path)
  get_property(providers GLOBAL PROPERTY ORVANTA_STORE_PROVIDERS)
  set(includes "")
  set(calls "")
  foreach(p ${providers})
    string(REPLACE "|" ";" parts "${p}")
    list(GET parts 0 header)
    list(GET parts 1 function)
    string(APPEND includes "#include \"${header}\"\n")
    string(APPEND calls "    ${function}(builders);\n")
  endforeach()
  set(text "// Written by the configuration from the features' declarations.\n#include \"client/feature_store_providers.h\"\n\n${includes}\nvoid provideFeatureStores(StoreBuilders &builders)\n{\n${calls}}\n")
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}" @ONLY)
endfunction()

# Writes a composition root's list of the features' registration functions
# (ROUTES or SCREENS of orvanta_feature), so the root names no feature:
#   const std::vector<<type>> &<list>()
# whose entries are {"<feature>", "<function>", <adapt>(&<function>)}, in
# the order the features and their functions were declared.
function(orvanta_write_registrations path)
  cmake_parse_arguments(ARG "" "PROPERTY;HEADER;TYPE;LIST;ADAPT" "" ${ARGN})
  get_property(entries GLOBAL PROPERTY ${ARG_PROPERTY})
  set(included "")
  set(includes "")
  set(items "")
  foreach(e ${entries})
    string(REPLACE "|" ";" parts "${e}")
    list(GET parts 0 feature)
    list(GET parts 1 function)
    list(GET parts 2 headers)
    string(REPLACE "," ";" headers "${headers}")
    foreach(h ${headers})
      if(NOT h IN_LIST included)
        list(APPEND included ${h})
        string(APPEND includes "#include \"${h}\"\n")
      endif()
    endforeach()
    string(APPEND items "        {\"${feature}\", \"${function}\", ${ARG_ADAPT}(&${function})},\n")
  endforeach()
  set(text "// Written by the configuration from the features' declarations.\n#include \"${ARG_HEADER}\"\n\n${includes}\nconst std::vector<${ARG_TYPE}> &${ARG_LIST}()\n{\n    static const std::vector<${ARG_TYPE}> list{\n${items}    };\n    return list;\n}\n")
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}" @ONLY)
endfunction()

# With ORVANTA_WERROR, -Werror on every target this project compiles; the
# sources moc writes for a target (its mocs_compilation.cpp) keep warnings as
# warnings, since Qt, not we, decides what they hold. Run once every target
# is declared.
function(orvanta_warnings_as_errors)
  if(NOT ORVANTA_WERROR)
    return()
  endif()
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      target_compile_options(${t} PRIVATE -Werror)
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc)
        get_target_property(bin ${t} BINARY_DIR)
        set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${t}
          PROPERTIES COMPILE_OPTIONS -Wno-error)
      endif()
    endforeach()
  endwhile()
endfunction()

# libapp.so binds its own data when it is linked (-Bsymbolic, app/
# CMakeLists.txt). A program linking it must therefore reach that data
# through the library, never through a copy of its own (a copy relocation,
# which code compiled with -fPIE may ask for): each such program is checked
# once it is linked, as part of the default build.
function(orvanta_check_app_programs)
  if(NOT CMAKE_READELF)
    message(FATAL_ERROR "readelf not found: the programs linking libapp.so cannot be checked")
  endif()
  set(stamps "")
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      get_target_property(links ${t} LINK_LIBRARIES)
      if(NOT type STREQUAL "EXECUTABLE" OR NOT links OR NOT "app" IN_LIST links)
        continue()
      endif()
      set(stamp ${CMAKE_BINARY_DIR}/generated/app_programs/${t}.checked)
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DREADELF=${CMAKE_READELF} -DPROGRAM=$<TARGET_FILE:${t}>
                -DLIBRARY=$<TARGET_FILE:app> -P ${CMAKE_SOURCE_DIR}/cmake/check_no_copy_relocations.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${t} app ${CMAKE_SOURCE_DIR}/cmake/check_no_copy_relocations.cmake
        COMMENT "Checking that ${t} keeps no copy of libapp.so's data"
        VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
  endwhile()
  add_custom_target(orvanta_app_programs_check ALL DEPENDS ${stamps})
endfunction()
