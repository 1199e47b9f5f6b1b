# The application code is split into areas so that a change in one area
# rebuilds and relinks only what depends on it. Each area has a Qt-Core-only
# library (orv_<area>) and, when it has widgets, a UI library (orv_<area>_ui).
# A file belongs to the UI library when a folder of its path is named
# "presentation" or "gui", or when it sits directly in app/ (entry point and
# root view).
#
# Area dependency order (a library links only those before it):
#   foundation -> export, formula, worksheet -> api -> server
#   dumptool is separate (its own folder, its own CMakeLists).

set(ORVANTA_CORE_AREAS foundation export formula worksheet api server)

function(orvanta_area_of rel out_area out_ui)
  set(area foundation)
  if(rel MATCHES "^(worksheet|a1)/")
    set(area worksheet)
  elseif(rel MATCHES "^server/")
    set(area server)
  elseif(rel MATCHES "^(shared/api|shared/services/auth|shared/services/app_user|shared/services/user_settings)/")
    set(area api)
  elseif(rel MATCHES "^(shared/domain|shared/services/formula)/")
    set(area formula)
  elseif(rel MATCHES "^shared/services/export/")
    set(area export)
  elseif(rel MATCHES "^dumptool/")
    set(area dumptool)
  endif()
  set(ui OFF)
  if(rel MATCHES "(^|/)(presentation|gui)/" OR rel MATCHES "^[^/]+\\.(cpp|h)$")
    set(ui ON)
  endif()
  set(${out_area} ${area} PARENT_SCOPE)
  set(${out_ui} ${ui} PARENT_SCOPE)
endfunction()

function(orvanta_area_deps area out)
  if(area STREQUAL "foundation")
    set(deps "")
  elseif(area STREQUAL "export" OR area STREQUAL "formula")
    set(deps orv_foundation)
  elseif(area STREQUAL "worksheet")
    set(deps orv_foundation)
  elseif(area STREQUAL "api")
    set(deps orv_formula orv_export orv_foundation)
  elseif(area STREQUAL "server")
    set(deps orv_api orv_formula orv_export orv_foundation)
  elseif(area STREQUAL "dumptool")
    set(deps orv_dumptool)
  endif()
  set(${out} ${deps} PARENT_SCOPE)
endfunction()
