# State files across the builds, driven by the two state tools:
#   each build reads its own file as it wrote it (baseline);
#   decimal -> binary and binary -> decimal give the expected conversions;
#   exact contents survive the round trips both ways and read alike in both builds.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_FILE ${WORK}/${out} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${rc}): ${err}")
  endif()
endfunction()

function(same a b what)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(READ ${a} ta)
    file(READ ${b} tb)
    message(FATAL_ERROR "${what}: ${a} and ${b} differ\n--- ${a}\n${ta}\n--- ${b}\n${tb}")
  endif()
endfunction()

foreach(build dec bin)
  if(build STREQUAL dec)
    set(tool ${DEC})
  else()
    set(tool ${BIN})
  endif()
  foreach(set MIX EXACT)
    run(${build}_${set}_written.txt ${tool} write ${WORK}/${build}_${set}.vnx ${set})
    run(${build}_${set}_read.txt ${tool} dump ${WORK}/${build}_${set}.vnx)
    same(${WORK}/${build}_${set}_written.txt ${WORK}/${build}_${set}_read.txt "${build} reading its own file")
  endforeach()
endforeach()

run(dec_to_bin.txt ${BIN} dump ${WORK}/dec_MIX.vnx)
same(${EXPECTED}/dec_to_bin.txt ${WORK}/dec_to_bin.txt "a decimal file read by the binary build")
run(bin_to_dec.txt ${DEC} dump ${WORK}/bin_MIX.vnx)
same(${EXPECTED}/bin_to_dec.txt ${WORK}/bin_to_dec.txt "a binary file read by the decimal build")

# exact contents: the same dump in both builds, and through either round trip
same(${WORK}/dec_EXACT_written.txt ${WORK}/bin_EXACT_written.txt "exact contents in the two builds")
run(none.txt ${BIN} resave ${WORK}/dec_EXACT.vnx ${WORK}/dec_bin_EXACT.vnx)
run(dec_bin_dec.txt ${DEC} dump ${WORK}/dec_bin_EXACT.vnx)
same(${WORK}/dec_EXACT_written.txt ${WORK}/dec_bin_dec.txt "decimal -> binary -> decimal")
run(none.txt ${DEC} resave ${WORK}/bin_EXACT.vnx ${WORK}/bin_dec_EXACT.vnx)
run(bin_dec_bin.txt ${BIN} dump ${WORK}/bin_dec_EXACT.vnx)
same(${WORK}/bin_EXACT_written.txt ${WORK}/bin_dec_bin.txt "binary -> decimal -> binary")
