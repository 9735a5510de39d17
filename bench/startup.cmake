# Start-up of the app against a bare Qt Widgets window with one text field (see startup.cpp).
# The bare window lives in a folder of its own, so `make bench` does not take it for a benchmark.
add_executable(startup_bare_window ${CMAKE_CURRENT_LIST_DIR}/startup_bare_window.cpp)
target_link_libraries(startup_bare_window PRIVATE Qt6::Widgets kestrova_flags)
set_target_properties(startup_bare_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/helpers)

add_executable(startup ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
target_link_libraries(startup PRIVATE Qt6::Core kestrova_test_support kestrova_test_flags)
target_compile_definitions(startup PRIVATE
  KESTROVA_APP_EXE="$<TARGET_FILE:kestrova-admin-panel>"
  KESTROVA_BARE_EXE="$<TARGET_FILE:startup_bare_window>")
add_dependencies(startup kestrova-admin-panel startup_bare_window)
