# Builds the fuzz side project with the outer build's job count, never ninja's default of every processor.
# -DDIR=<binary folder> -DJOBS=<n>; CMAKE_BUILD_PARALLEL_LEVEL in the build's environment takes precedence.
set(jobs "${JOBS}")
if(NOT "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}" STREQUAL "")
    set(jobs "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}")
endif()
if(NOT jobs MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "the fuzz side build needs a positive job count, not '${jobs}'")
endif()
message(STATUS "Fuzz targets: building with ${jobs} jobs")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR} --parallel ${jobs} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fuzz side build failed (exit ${result})")
endif()
