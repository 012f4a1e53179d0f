# The words around the entries and the command-line slips a preparer makes: each case gives the
# exit status and what the output shows. Included from tools/CMakeLists.txt, where _check,
# _samples and _env are set.
set(_frame_folder ${CMAKE_CURRENT_BINARY_DIR}/frame)
file(MAKE_DIRECTORY ${_frame_folder}/mixed/sub)
file(COPY ${_samples}/HOI010_4.0.csv DESTINATION ${_frame_folder}/mixed)
file(WRITE ${_frame_folder}/mixed/readme.txt "notes\n")

# name | LANG | exit status | command line (after the program) | what the output shows
set(_frame_cases
  "help_on_standard_output|C.UTF-8|0|--help 2>/dev/null|^usage: quarvel-check"
  "version|C.UTF-8|0|--version|^quarvel-check [0-9]+\\.[0-9]+\\.[0-9]+\n"
  "wrong_option_names_itself|C.UTF-8|2|--jsn x.csv 2>&1|^quarvel-check: unknown option --jsn\nusage:"
  "lang_without_its_word|C.UTF-8|2|--lang fr x.csv 2>&1|--lang takes ja or en"
  "mistyped_command|C.UTF-8|2|detial2 x.csv 4.0 2>&1|did you mean detail2\\?"
  "missing_file|C.UTF-8|1|gone.csv|gone.csv: skipped - no such file or folder\nSummary: 0 conforming, 0 with content errors, 1 not examined \\(1 no such file\\)"
  "other_files_listed_not_failing|C.UTF-8|0|mixed|readme.txt: listed only - not a CSV file\n.*mixed/sub: listed only - a sub-folder: not walked into\nSummary: 1 conforming, 0 with content errors, 0 not examined, 2 listed only"
  "japanese_by_lang|ja_JP.UTF-8|0|mixed|HOI010_4.0.csv \\(detail2 4.0\\): 適合\n.*結果: 適合 1件、内容に誤りあり 0件、未検査 0件、一覧のみ 2件"
  "english_by_option|ja_JP.UTF-8|0|--lang en mixed|Summary: 1 conforming"
  "japanese_by_option|C.UTF-8|1|--lang ja gone.csv|gone.csv: 対象外 - ファイルもフォルダーもない\n.*（うちファイルがない 1件）"
  "japanese_utf8_note|C.UTF-8|1|--lang ja ${PROJECT_SOURCE_DIR}/Quarvel/tests/fixtures/hostile/HOI010_4.0_utf8.csv|未検査\n? +\\(UTF-8で保存されている（Windows-31Jでない）。Windows-31Jの写しを作るには[ \n]+\"qu[^\"]*\"[ \n]+を実行する\\)"
)
foreach(_case IN LISTS _frame_cases)
  string(REPLACE "|" ";" _fields "${_case}")
  list(GET _fields 0 _name)
  list(GET _fields 1 _lang)
  list(GET _fields 2 _status)
  list(GET _fields 3 _arguments)
  list(GET _fields 4 _shows)
  add_test(NAME quarvel_check_frame_${_name}
           COMMAND sh -c "\"$0\" ${_arguments}; echo \"exit $?\"" ${_check}
           WORKING_DIRECTORY ${_frame_folder})
  set_tests_properties(quarvel_check_frame_${_name} PROPERTIES
    ENVIRONMENT "${_env};NO_COLOR=1;LANG=${_lang}"
    PASS_REGULAR_EXPRESSION "${_shows}.*exit ${_status}\n$")
endforeach()
