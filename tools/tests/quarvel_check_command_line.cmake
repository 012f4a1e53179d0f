# Command-line tests of quarvel-check that guard against acting on the wrong file or data, and
# against failures reported as anything but a message and exit status 1. Included from
# tools/CMakeLists.txt, where _check, _samples and _env are set.
set(_cli_folder ${CMAKE_CURRENT_BINARY_DIR}/command-line)
file(MAKE_DIRECTORY ${_cli_folder})

# The library trims paths: " d/HOI010_4.0.csv" would be checked as another file, and
# write "keep.csv " would replace keep.csv.
add_test(NAME quarvel_check_path_with_white_space_is_refused
         COMMAND sh -c "\"$0\" \" $1\"; test $? -eq 2" ${_check} ${_samples}/HOI010_4.0.csv)
set_tests_properties(quarvel_check_path_with_white_space_is_refused PROPERTIES
  ENVIRONMENT "${_env}" PASS_REGULAR_EXPRESSION "begins or ends with white space")
add_test(NAME quarvel_check_write_path_with_white_space_keeps_the_other_file
         COMMAND sh -c "printf 'keep\\r\\n' > keep.csv && printf 'a,b\\r\\n' | \"$0\" write 'keep.csv '; test $? -eq 2 && test \"$(cat keep.csv)\" = \"$(printf 'keep\\r')\" && echo kept"
                 ${_check}
         WORKING_DIRECTORY ${_cli_folder})
set_tests_properties(quarvel_check_write_path_with_white_space_keeps_the_other_file PROPERTIES
  ENVIRONMENT "${_env}" PASS_REGULAR_EXPRESSION "white space.*kept")

# Empty standard input never empties a file unless asked for.
add_test(NAME quarvel_check_write_empty_input_is_refused
         COMMAND sh -c "printf 'keep\\r\\n' > empty.csv && \"$0\" --lang en write empty.csv < /dev/null; test $? -eq 1 && test -s empty.csv && echo kept"
                 ${_check}
         WORKING_DIRECTORY ${_cli_folder})
set_tests_properties(quarvel_check_write_empty_input_is_refused PROPERTIES
  ENVIRONMENT "${_env}" PASS_REGULAR_EXPRESSION "standard input is empty.*kept")
add_test(NAME quarvel_check_write_empty_input_when_asked
         COMMAND sh -c "\"$0\" --lang en write --allow-empty asked.csv < /dev/null && test -f asked.csv && ! test -s asked.csv && echo empty"
                 ${_check}
         WORKING_DIRECTORY ${_cli_folder})
set_tests_properties(quarvel_check_write_empty_input_when_asked PROPERTIES
  ENVIRONMENT "${_env}" PASS_REGULAR_EXPRESSION "Result: S_OK\nempty")

# A first PATH named like a command is a PATH after "--".
add_test(NAME quarvel_check_path_named_like_a_command
         COMMAND sh -c "\"$0\" --lang en -- write; test $? -eq 1" ${_check}
         WORKING_DIRECTORY ${_cli_folder})
set_tests_properties(quarvel_check_path_named_like_a_command PROPERTIES
  ENVIRONMENT "${_env};NO_COLOR=1" PASS_REGULAR_EXPRESSION "^write: skipped - no such file or folder\n")

# A file name that is not UTF-8 still gives valid JSON (its bytes become U+FFFD).
add_test(NAME quarvel_check_xbrl_json_name_not_utf8
         COMMAND sh -c "rm -rf latin && mkdir latin && cp \"$1\"/* latin/ && cp latin/HOT010_3.0_PL.csv \"latin/$(printf 'HOT010_3.0_\\377.csv')\" && \"$0\" --json xbrl latin 3.0; test $? -le 1"
                 ${_check} ${PROJECT_SOURCE_DIR}/samples/xbrl/complete
         WORKING_DIRECTORY ${_cli_folder})
set_tests_properties(quarvel_check_xbrl_json_name_not_utf8 PROPERTIES
  ENVIRONMENT "${_env}" PASS_REGULAR_EXPRESSION "\"CsvFileNameArray\":\\[[^]]*\"HOT010_3.0_�.csv\"\\]")

# Running out of memory ends with a message and exit status 1, never an abort. (A sanitizer's
# shadow memory does not fit under an address-space limit.)
if(NOT LUMBRA_SANITIZE)
add_test(NAME quarvel_check_out_of_memory
         COMMAND sh -c "ulimit -v 150000 && yes abc | head -c 200000000 | \"$0\" write oom.csv; test $? -eq 1 && ! test -e oom.csv && echo refused"
                 ${_check}
         WORKING_DIRECTORY ${_cli_folder})
set_tests_properties(quarvel_check_out_of_memory PROPERTIES
  ENVIRONMENT "${_env}" PASS_REGULAR_EXPRESSION "out of memory; the command did not finish\nrefused"
  FAIL_REGULAR_EXPRESSION "terminate called")
endif()
