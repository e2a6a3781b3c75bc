# Dependencies point one way: shell/qt -> shell -> engine.  The build keeps
# them so (the engine and shell/ do not link Qt; the Qt classes get no
# engine include directory), and this scan keeps a relative path from
# getting round it:
#   - no file of engine/ or of shell/ outside shell/qt/ includes a Qt header;
#   - no file of shell/qt/ includes an engine header: a vornak_*.h, a path
#     through engine/, or a header named as it is inside engine/.
# Run as: cmake -DROOT=<source tree> -P layers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

set(include_line "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
set(failures "")

# The includes of a file, one list element each.
function(includes_of file out)
  file(STRINGS "${file}" lines REGEX "${include_line}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "${include_line}.*" "\\1" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# ---- no Qt below shell/qt/ ----------------------------------------------------------
file(GLOB_RECURSE portable RELATIVE "${ROOT}"
  "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp" "${ROOT}/engine/*.inc"
  "${ROOT}/shell/*.h" "${ROOT}/shell/*.cpp")
list(FILTER portable EXCLUDE REGEX "^shell/qt/")
foreach(file IN LISTS portable)
  includes_of("${ROOT}/${file}" names)
  foreach(name IN LISTS names)
    if(name MATCHES "^Q[A-Za-z0-9]*(/|$)")
      string(APPEND failures "${file}: includes the Qt header <${name}>\n")
    endif()
  endforeach()
endforeach()

# ---- no engine header in shell/qt/ ----------------------------------------------------
file(GLOB_RECURSE engine_headers RELATIVE "${ROOT}/engine" "${ROOT}/engine/*.h" "${ROOT}/engine/*.inc")
set(engine_names "")
foreach(header IN LISTS engine_headers)
  list(APPEND engine_names "${header}")
  string(REGEX REPLACE "^include/" "" bare "${header}")
  list(APPEND engine_names "${bare}")
endforeach()
file(GLOB_RECURSE qt_files RELATIVE "${ROOT}" "${ROOT}/shell/qt/*")
foreach(file IN LISTS qt_files)
  if(NOT file MATCHES "\\.(h|cpp|inc)$")
    continue()
  endif()
  includes_of("${ROOT}/${file}" names)
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^(\\.\\./)+" "" stripped "${name}")
    list(FIND engine_names "${stripped}" found)
    if(name MATCHES "(^|/)vornak_[^/]*\\.h$" OR name MATCHES "(^|/)engine/" OR NOT found EQUAL -1)
      string(APPEND failures "${file}: includes the engine header \"${name}\" (use calc_engine.h or host_services.h)\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes across the layers:\n${failures}")
endif()
