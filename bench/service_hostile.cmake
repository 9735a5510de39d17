# kestrova-service against one hostile address or account (see service_hostile.cpp); built with the service.
if(TARGET kestrova_service_harness)
  add_executable(service_hostile ${CMAKE_CURRENT_LIST_DIR}/service_hostile.cpp)
  target_link_libraries(service_hostile PRIVATE kestrova_service_harness Qt6::Network kestrova_test_flags)
endif()
