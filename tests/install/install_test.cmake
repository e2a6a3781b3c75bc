# Installs the build into a scratch prefix and checks what lands there: the
# two programs, their resources, the README, the desktop entries and icons,
# that the desktop entries validate, that the programs link no browser engine,
# and that a program in the installed bin/ finds its resources.
# -DBUILD_DIR, -DPREFIX, -DCHECK (the install_check program).
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate not found (Debian package desktop-file-utils; tools/install-deps.sh test)")
endif()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(path
    bin/vornak-decimal bin/vornak-binary
    share/vornak/resources/builtin_skins.txt share/vornak/resources/keymap.txt
    share/doc/vornak/README.md
    share/applications/vornak-decimal.desktop share/applications/vornak-binary.desktop
    share/icons/hicolor/scalable/apps/vornak.svg
    share/icons/hicolor/48x48/apps/vornak.png share/icons/hicolor/128x128/apps/vornak.png)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

foreach(build decimal binary)
  file(STRINGS ${PREFIX}/share/applications/vornak-${build}.desktop lines)
  foreach(wanted "[Desktop Entry]" "Type=Application" "Exec=vornak-${build}" "Icon=vornak" "Terminal=false")
    list(FIND lines "${wanted}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "vornak-${build}.desktop lacks \"${wanted}\"")
    endif()
  endforeach()
  # The desktops refuse an entry their validator refuses.
  execute_process(COMMAND ${VALIDATE} --no-hints ${PREFIX}/share/applications/vornak-${build}.desktop
                  RESULT_VARIABLE invalid OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(NOT invalid EQUAL 0 OR NOT said STREQUAL "")
    message(FATAL_ERROR "vornak-${build}.desktop does not validate: ${said}")
  endif()
  execute_process(COMMAND test -x ${PREFIX}/bin/vornak-${build} RESULT_VARIABLE not_executable)
  if(NOT not_executable EQUAL 0)
    message(FATAL_ERROR "bin/vornak-${build} is not executable")
  endif()
endforeach()

foreach(size 48 128)
  file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/vornak.png head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 32 16 dimensions)
  math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" hex_size "${hex_size}")
  string(LENGTH "${hex_size}" n)
  while(n LESS 8)
    string(PREPEND hex_size "0")
    math(EXPR n "${n} + 1")
  endwhile()
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL "${hex_size}${hex_size}")
    message(FATAL_ERROR "the ${size}x${size} icon is not a ${size} x ${size} PNG (${head})")
  endif()
endforeach()

# The programs are light: no browser engine among the libraries they load.
foreach(build decimal binary)
  execute_process(COMMAND ldd ${PREFIX}/bin/vornak-${build} OUTPUT_VARIABLE libraries RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT libraries MATCHES "libQt6Widgets")
    message(FATAL_ERROR "ldd bin/vornak-${build} failed: ${result}")
  endif()
  if(libraries MATCHES "WebEngine|Chromium|libQt6Web")
    message(FATAL_ERROR "bin/vornak-${build} links a browser engine:\n${libraries}")
  endif()
endforeach()

execute_process(COMMAND ${CHECK} ${PREFIX} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed tree does not serve the programs: ${result}")
endif()
file(REMOVE_RECURSE ${PREFIX})
