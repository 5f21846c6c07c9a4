# cmake -P script: builds the consumer application and runs its programs.
#   MODE=installed: installs the library from BUILD_DIR into a scratch prefix, where no private
#     header may be, and finds the package there; the editor program (Quorvel::qt) is built and
#     must draw its window.
#   MODE=subproject: the library's SOURCE_DIR as a subproject: configured once where Qt 6 cannot
#     be found, then built with CONSUMER_ARGS; the editor program must be absent when EXPECT_QT
#     is off.
file(REMOVE_RECURSE ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
endfunction()
if(MODE STREQUAL "installed")
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
  # None of the installed headers is one whose opening comment says it is not installed.
  file(GLOB_RECURSE installed_headers ${WORK_DIR}/prefix/include/*.h)
  foreach(header IN LISTS installed_headers)
    file(READ ${header} opening LIMIT 400)
    string(TOLOWER "${opening}" opening)
    if(opening MATCHES "not installed")
      message(FATAL_ERROR "a private header is installed: ${header}")
    endif()
  endforeach()
  if(NOT installed_headers)
    message(FATAL_ERROR "no header is installed below ${WORK_DIR}/prefix/include")
  endif()
  set(where -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix)
else()
  set(where -DQUORVEL_SOURCE=${SOURCE_DIR})
  # Where Qt 6 cannot be found, the subproject leaves the Qt widget set out by itself.
  run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/without-qt ${where}
      -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
separate_arguments(args UNIX_COMMAND "${CONSUMER_ARGS}")
run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/build ${where} ${args}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(MODE STREQUAL "installed")
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/build -j 2)
else()  # only what the consumer needs of the library
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/build -j 2 --target consumer)
endif()

execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "33 bytes\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "consumer failed (${rc}): ${out}${err}")
endif()

if(EXISTS ${WORK_DIR}/build/editor AND NOT EXPECT_QT)
  message(FATAL_ERROR "the editor program was built without the Qt widget set")
elseif(EXPECT_QT)
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND ${WORK_DIR}/build/editor ${WORK_DIR}/editor.png RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK_DIR}/editor.png)
    message(FATAL_ERROR "editor failed (${rc}): ${out}${err}")
  endif()
endif()
