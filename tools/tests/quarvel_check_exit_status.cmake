# One meaning of exit status 0 for every way of checking: 0 only when every file conforms; content
# errors and files that were not examined (a UTF-8 file among them) give 1. Included from
# tools/CMakeLists.txt, where _check, _samples and _env are set.
set(_exit_folder ${CMAKE_CURRENT_BINARY_DIR}/exit-status)
file(MAKE_DIRECTORY ${_exit_folder})
set(_complete ${PROJECT_SOURCE_DIR}/samples/xbrl/complete)
set(_utf8_detail ${PROJECT_SOURCE_DIR}/Quarvel/tests/fixtures/hostile/HOI010_4.0_utf8.csv)
# A folder of statements with one of them saved as UTF-8.
set(_utf8_statements "rm -rf u && cp -r ${_complete} u && iconv -f CP932 -t UTF-8 ${_complete}/HOT010_3.0_PL.csv > u/HOT010_3.0_PL.csv")
set(_utf8_statements2 "rm -rf u2 && cp -r ${_complete} u2 && iconv -f CP932 -t UTF-8 ${_complete}/HOT010_3.0_PL.csv > u2/HOT010_3.0_PL.csv")

# name | exit status | command line (after the program) | what the output shows
set(_exit_cases
  "detail2_conforming|0|detail2 ${_samples}/HOI010_4.0.csv 4.0|Conformity: 1"
  "detail2_content_errors|1|detail2 ${_samples}/HOI020_4.0_content-errors.csv 4.0|Conformity: 2.*  line 2, column 16 金額 \"2800000円\":\n    expects: 金額: 必須、半角数字15桁まで.*\n    because: \"2800000円\": 数字以外の文字「円」"
  "detail2_utf8|1|detail2 ${_utf8_detail} 4.0|saved as UTF-8"
  "appended_utf8|1|appended ${_utf8_detail} 4.0|Note: the file is not Windows-31J"
  "xbrl_complete|0|xbrl ${_complete} 3.0|result 0 complete"
  "xbrl_faults|1|xbrl ${PROJECT_SOURCE_DIR}/samples/xbrl/faults 3.0|inconsistent"
  "by_names_utf8_is_not_examined|1|${_utf8_detail}|not examined[ \n]+\\(saved as UTF-8.*0 with content errors, 1 not examined"
)
foreach(_case IN LISTS _exit_cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _status)
  list(GET _fields 2 _arguments)
  list(GET _fields 3 _shows)
  add_test(NAME quarvel_check_exit_${_name}
           COMMAND sh -c "\"$0\" --lang en ${_arguments}; echo \"exit $?\"" ${_check}
           WORKING_DIRECTORY ${_exit_folder})
  set_tests_properties(quarvel_check_exit_${_name} PROPERTIES ENVIRONMENT "${_env};NO_COLOR=1"
    PASS_REGULAR_EXPRESSION "${_shows}.*exit ${_status}\n$")
endforeach()

# A statement saved as UTF-8 is said to be so, by the folder command and by names.
add_test(NAME quarvel_check_exit_xbrl_utf8_statement
         COMMAND sh -c "${_utf8_statements} && \"$0\" --lang en xbrl u 3.0; echo \"exit $?\"" ${_check}
         WORKING_DIRECTORY ${_exit_folder})
set_tests_properties(quarvel_check_exit_xbrl_utf8_statement PROPERTIES
  ENVIRONMENT "${_env};NO_COLOR=1"
  PASS_REGULAR_EXPRESSION "Note: HOT010_3.0_PL.csv: the file is not Windows-31J \\(Shift-JIS\\) text; it was[ \n]+saved as UTF-8\\..*exit 1\n$")
add_test(NAME quarvel_check_exit_by_names_utf8_statement
         COMMAND sh -c "${_utf8_statements2} && \"$0\" --lang en u2; echo \"exit $?\"" ${_check}
         WORKING_DIRECTORY ${_exit_folder})
set_tests_properties(quarvel_check_exit_by_names_utf8_statement PROPERTIES
  ENVIRONMENT "${_env};NO_COLOR=1"
  PASS_REGULAR_EXPRESSION "u2/HOT010_3.0_PL.csv \\(xbrl 3.0\\): not examined[ \n]+\\(saved as UTF-8.*Summary: 3 conforming, 0 with content errors, 1 not examined\nexit 1\n$")

# The faults of every line come first, each with its line, then the library's entries; a fault
# the library reports at the same line (the header row) is said once, as its reason.
add_test(NAME quarvel_check_layout_faults_in_one_pass
         COMMAND ${_check} ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/prepass/HOI020_4.0.csv)
set_tests_properties(quarvel_check_layout_faults_in_one_pass PROPERTIES
  ENVIRONMENT "${_env};NO_COLOR=1"
  PASS_REGULAR_EXPRESSION "内容に誤りあり\n  2行目: 20列（この様式は18列）\n  3行目: 空行\n  5行目: フォーマット区分「9」はこの様式にない\n  1行目 1列 フォーマット区分 \"支払先\": HCL9580E [^\n]*\n[^\n]*\n    理由: 見出し行（項目名の行）はこの様式に書かない\n結果")
