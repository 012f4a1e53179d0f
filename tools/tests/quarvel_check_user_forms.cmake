# A return schedule without a shipped definition, defined from its layout into a user folder and
# checked by its file name; a broken definition beside it is named and left out. Included from
# tools/CMakeLists.txt, where _check and _env are set.
set(_layouts ${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures/layouts)
set(_user_forms ${CMAKE_CURRENT_BINARY_DIR}/user-forms)
add_test(NAME quarvel_check_user_form_checked_by_name
         COMMAND sh -c "rm -rf \"$1\" && \"$0\" --forms \"$1\" define \"$2/HOB800_16.0_layout.csv\" && printf '<definition><report' > \"$1/AppendedTable/HOB800_15.0_vld.xml\" && \"$0\" --lang en --forms \"$1\" forms | grep -A1 'HOB800  16' && \"$0\" --lang en --forms \"$1\" \"$2/HOB800_16.0.csv\" 2>&1; echo \"exit $?\""
                 ${_check} ${_user_forms} ${_layouts})
set_tests_properties(quarvel_check_user_form_checked_by_name PROPERTIES ENVIRONMENT "${_env};NO_COLOR=1"
  PASS_REGULAR_EXPRESSION
  "Wrote [^\n]*/user-forms/AppendedTable/HOB800_16.0_vld.xml \\(HOB800 16.0\\). a sample record built from it conforms.*HOB800  16.0     appended  user        -               別表八（一）(  |\n +)\\([^)]*/user-forms/AppendedTable/HOB800_16.0_vld.xml\\).*user definition [^\n]*/HOB800_15.0_vld.xml:1: is not well-formed XML[^\n]*. it is not used\n[^\n]*/HOB800_16.0.csv \\(appended 16.0\\): content errors\n  line 2, column 2 銘柄 \"\": HCL9620E.*because: \"\": 空欄[^\n]*\n  line 2, column 4 受取配当等の額 \"12万\": HCL9620E.*exit 1")

# A user definition for a shipped form is reported and used only when asked for.
set(_shadow_forms ${CMAKE_CURRENT_BINARY_DIR}/shadow-forms)
add_test(NAME quarvel_check_user_form_for_a_shipped_one
         COMMAND sh -c "rm -rf \"$1\" && \"$0\" --forms \"$1\" define \"$2/HOI010_4.0_layout.csv\" >/dev/null && \"$0\" --lang en --forms \"$1\" detail2 \"$3\" 4.0 2>&1 && \"$0\" --lang en --forms \"$1\" --prefer-user-forms detail2 \"$3\" 4.0 2>&1"
                 ${_check} ${_shadow_forms} ${PROJECT_SOURCE_DIR}/samples/layouts
                 ${PROJECT_SOURCE_DIR}/samples/detail/HOI010_4.0.csv)
set_tests_properties(quarvel_check_user_form_for_a_shipped_one PROPERTIES ENVIRONMENT "${_env}"
  PASS_REGULAR_EXPRESSION
  "shadow-forms/AccountTitle/HOI010_4.0_vld.xml defines HOI010 4.0, which ships a definition: the shipped one is used \\(--prefer-user-forms uses yours\\)\nResult: S_OK.*HOI010_4.0_vld.xml is used for HOI010 4.0 in place of the shipped definition \\(--prefer-user-forms\\)\nResult: S_OK")

# A layout with mistakes: each with its line, and nothing written.
add_test(NAME quarvel_check_define_layout_mistakes
         COMMAND sh -c "\"$0\" define \"$1/HOI010_4.0_mistakes.csv\" \"$2\"; echo \"exit $?\"; test -e \"$2\" || echo 'nothing written'"
                 ${_check} ${_layouts} ${CMAKE_CURRENT_BINARY_DIR}/mistakes_vld.xml)
set_tests_properties(quarvel_check_define_layout_mistakes PROPERTIES ENVIRONMENT "${_env}"
  PASS_REGULAR_EXPRESSION
  "HOI010_4.0_mistakes.csv:7: unknown kind \"全角\"[^\n]*\n[^\n]*HOI010_4.0_mistakes.csv:9: column 5 of sheet 1 is given twice \\(first on line 8\\)\n2 problems; no definition was written.\nexit 1\nnothing written")
