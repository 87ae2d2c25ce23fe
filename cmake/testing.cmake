# add_unit_test(name SOURCES a.cpp b.cpp LIBRARIES x y [LABELS l] [ENVIRONMENT K=V ...] [PRIVATE_LOOPBACK])
# One GoogleTest binary, registered with CTest as a single test so that
# fixtures that start servers run once per binary. PRIVATE_LOOPBACK runs it
# under tests/support/private_loopback: for a binary whose code under test is
# built for a fixed port, so that runs side by side never meet.
function(add_unit_test name)
  cmake_parse_arguments(ARG "PRIVATE_LOOPBACK" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main Threads::Threads)
  if(ARG_PRIVATE_LOOPBACK)
    add_test(NAME ${name} COMMAND private_loopback $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${SANITIZER_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()
