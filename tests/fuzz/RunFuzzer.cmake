# Runs one libFuzzer target for a bounded time on a fresh copy of its seeds; fails when it finds anything.
# -DFUZZER=<binary> -DWORK=<folder> -DSEEDS=<file|file...> -DSECONDS=<n>; a seed a+b joins its files
if(NOT EXISTS ${FUZZER})
    message(FATAL_ERROR "${FUZZER} is missing: it is made by the default build (needs clang++ and libclang-rt)")
endif()
string(REPLACE "|" ";" seeds "${SEEDS}")
file(REMOVE_RECURSE ${WORK}/seeds)
file(MAKE_DIRECTORY ${WORK}/seeds ${WORK}/found)
# A seed written a+b+c is the files joined in that order.
set(joined 0)
foreach(seed IN LISTS seeds)
    string(REPLACE "+" ";" parts "${seed}")
    foreach(part IN LISTS parts)
        if(NOT EXISTS ${part})
            message(FATAL_ERROR "seed ${part} is missing")
        endif()
    endforeach()
    list(LENGTH parts count)
    if(count GREATER 1)
        math(EXPR joined "${joined} + 1")
        execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${parts} OUTPUT_FILE ${WORK}/seeds/joined_${joined}
                        RESULT_VARIABLE cat_result)
        if(NOT cat_result EQUAL 0)
            message(FATAL_ERROR "seed ${seed} could not be joined")
        endif()
    else()
        get_filename_component(seed_name ${seed} NAME)
        configure_file(${seed} ${WORK}/seeds/${seed_name} COPYONLY)
    endif()
endforeach()
# New inputs collect in found/ across runs, so later runs start from what earlier ones reached.
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -runs=5000000 -timeout=10 -rss_limit_mb=2048
            -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/found ${WORK}/seeds
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} found a failure (exit ${result}); its input is in ${WORK}")
endif()
