# add_unit_test(name SOURCES a.cpp b.cpp LIBRARIES x y [LABELS l] [ENVIRONMENT K=V ...] [PRIVATE_LOOPBACK])
# One GoogleTest binary, registered with CTest as a single test so that
# fixtures that start servers run once per binary. PRIVATE_LOOPBACK runs it
# under tests/support/private_loopback: for a binary whose code under test is
# built for a fixed port, so that runs side by side never meet. Every test
# also carries the label of its top folder under tests/ (platform, web, regex,
# player, tools, e2e), so that `ctest -L web` runs one part.
function(add_unit_test name)
  cmake_parse_arguments(ARG "PRIVATE_LOOPBACK" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main Threads::Threads)
  if(ARG_PRIVATE_LOOPBACK)
    add_test(NAME ${name} COMMAND private_loopback $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  set(labels ${folder} ${ARG_LABELS})
  list(REMOVE_DUPLICATES labels)
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${SANITIZER_TEST_ENVIRONMENT};${ARG_ENVIRONMENT}")
endfunction()
