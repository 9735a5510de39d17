# kestrova-service under load on loopback (see service_load.cpp); built with the service.
if(TARGET kestrova-service)
  add_executable(service_load ${CMAKE_CURRENT_LIST_DIR}/service_load.cpp)
  target_link_libraries(service_load PRIVATE kestrova_stand_in_service Qt6::Network OpenSSL::Crypto kestrova_test_flags)
endif()
# Pages of the journal and the guest list, last against first (see service_paging.cpp).
if(TARGET kestrova-service)
  add_executable(service_paging ${CMAKE_CURRENT_LIST_DIR}/service_paging.cpp)
  target_link_libraries(service_paging PRIVATE kestrova_stand_in_service Qt6::Network kestrova_test_flags)
endif()
