# lumbra_add_fuzzer(NAME <target> SOURCES <files> LIBS <libraries> [SEEDS <folders or files>]
#                   [ENV <VAR=value>...])
# A libFuzzer target: SOURCES define LLVMFuzzerTestOneInput (and optionally LLVMFuzzerInitialize).
#
# In the fuzz build (-DLUMBRA_FUZZ=ON, preset "fuzz", clang) the target is linked with libFuzzer
# into build-fuzz/fuzz/ and listed in build-fuzz/fuzz/targets.tsv, which scripts/fuzz.sh reads:
# one line a target, "name<TAB>program<TAB>seeds<TAB>environment" (lists joined by ";").
#
# In every other build the same sources are linked with a small driver that feeds it the files
# named on its command line, and a CTest test "<target>_seeds" replays the seeds through it, so
# the ordinary and sanitizer builds keep the targets compiling and catch a seed that breaks them.
set(LUMBRA_FUZZ_DIR ${PROJECT_BINARY_DIR}/fuzz)
set(LUMBRA_FUZZ_MANIFEST ${LUMBRA_FUZZ_DIR}/targets.tsv)
if(LUMBRA_FUZZ)
  file(MAKE_DIRECTORY ${LUMBRA_FUZZ_DIR})
  file(WRITE ${LUMBRA_FUZZ_MANIFEST} "")
  add_custom_target(lumbra_fuzzers)
endif()

function(lumbra_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS;SEEDS;ENV" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_compile_definitions(${F_NAME} PRIVATE LUMBRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               LUMBRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUMBRA_FUZZ_DIR})
  if(LUMBRA_FUZZ)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(lumbra_fuzzers ${F_NAME})
    string(JOIN ";" _seeds ${F_SEEDS})
    string(JOIN ";" _env ${F_ENV})
    file(APPEND ${LUMBRA_FUZZ_MANIFEST}
         "${F_NAME}\t${LUMBRA_FUZZ_DIR}/${F_NAME}\t${_seeds}\t${_env}\n")
  else()
    target_sources(${F_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
    if(BUILD_TESTING)
      add_test(NAME ${F_NAME}_seeds COMMAND ${CMAKE_COMMAND} -E env ${F_ENV}
               $<TARGET_FILE:${F_NAME}> ${F_SEEDS})
    endif()
  endif()
endfunction()
