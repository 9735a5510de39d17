# One INTERFACE target carries every compile and link flag of the project's own code.
add_library(kestrova_flags INTERFACE)
target_compile_options(kestrova_flags INTERFACE
  -Wall -Wextra -Wpedantic
  -fstack-protector-strong
  $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
target_compile_definitions(kestrova_flags INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS
  QT_NO_URL_CAST_FROM_STRING)

# Tests get the same warnings and hardening, but may write plain string literals.
add_library(kestrova_test_flags INTERFACE)
target_compile_options(kestrova_test_flags INTERFACE -Wall -Wextra -Wpedantic -fstack-protector-strong)
target_compile_definitions(kestrova_test_flags INTERFACE QT_NO_KEYWORDS)
if(KESTROVA_WERROR)
  target_compile_options(kestrova_test_flags INTERFACE -Werror)
endif()
if(KESTROVA_SANITIZE)
  target_compile_options(kestrova_test_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(kestrova_test_flags INTERFACE -fsanitize=address,undefined)
endif()
target_link_options(kestrova_flags INTERFACE -pie -Wl,-z,relro,-z,now)
if(KESTROVA_WERROR)
  target_compile_options(kestrova_flags INTERFACE -Werror)
endif()
if(KESTROVA_SANITIZE)
  target_compile_options(kestrova_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kestrova_flags INTERFACE -fsanitize=address,undefined)
endif()
if(KESTROVA_FUZZ)
  # The fuzz build instruments all of the project's code for coverage, not only the targets; the
  # targets themselves link libFuzzer's main.
  foreach(flags kestrova_flags kestrova_test_flags)
    target_compile_options(${flags} INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    target_link_options(${flags} INTERFACE -fsanitize=address,undefined)
  endforeach()
endif()
