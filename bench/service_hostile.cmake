# kestrova-service against one hostile address or account (see service_hostile.cpp); built with the service.
if(TARGET kestrova-service)
  add_executable(service_hostile ${CMAKE_CURRENT_LIST_DIR}/service_hostile.cpp)
  target_link_libraries(service_hostile PRIVATE kestrova_stand_in_service Qt6::Network kestrova_test_flags)
endif()
