# Run after a program that links libapp.so is linked (cmake -P, see
# orvanta_check_app_programs): fails when the program holds a copy
# relocation of data that libapp.so defines. libapp.so binds its own data
# when it is linked (-Bsymbolic), so such a program would read and write
# its own copy of the data while the library uses the original.
#
#   -DREADELF=<readelf> -DPROGRAM=<linked program> -DLIBRARY=<libapp.so>

foreach(var READELF PROGRAM LIBRARY)
  if(NOT ${var})
    message(FATAL_ERROR "check_no_copy_relocations: ${var} not given")
  endif()
endforeach()

execute_process(COMMAND ${READELF} -rW ${PROGRAM} OUTPUT_VARIABLE relocations RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "check_no_copy_relocations: cannot read the relocations of ${PROGRAM}")
endif()
string(REGEX MATCHALL "R_[A-Z0-9_]+_COPY[ \t]+[0-9a-f]+[ \t]+[^ \t\n@]+" copies "${relocations}")
if(NOT copies)
  return()
endif()

execute_process(COMMAND ${READELF} --dyn-syms -W ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "check_no_copy_relocations: cannot read the symbols of ${LIBRARY}")
endif()
set(bad "")
foreach(copy ${copies})
  string(REGEX REPLACE ".*[ \t]" "" name "${copy}")
  # A defined symbol has a section index, not UND, before its name.
  string(REPLACE "." "\\." pattern "${name}")
  string(REPLACE "$" "\\$" pattern "${pattern}")
  if(symbols MATCHES "[ \t][0-9]+[ \t]+${pattern}(@|\n|$)")
    list(APPEND bad ${name})
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n  " text "${bad}")
  get_filename_component(program ${PROGRAM} NAME)
  message(FATAL_ERROR "${program} copies data of libapp.so into itself (compile it with -fPIC, not -fPIE):\n  ${text}")
endif()
