# Scrolling a 10,000-row list against laying out one screenful from scratch (see the source).
add_executable(collection_scroll ${CMAKE_CURRENT_LIST_DIR}/collection_scroll.cpp)
target_link_libraries(collection_scroll PRIVATE kit_ui kestrova_flags)
