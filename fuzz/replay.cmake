# Replay programs of the fuzz targets for the main build: each runs its
# target over the saved inputs, so every finding stays a regression test.
# Include from the top CMakeLists.txt after the libraries are defined.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
foreach(t ${VELMAR_FUZZ_TARGETS})
  add_executable(${t}_replay ${CMAKE_CURRENT_LIST_DIR}/${t}_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  target_link_libraries(${t}_replay PRIVATE velmar_selection)
  target_compile_features(${t}_replay PRIVATE cxx_std_20)
  velmar_fuzz_inputs(${t} ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../tests/data inputs)
  add_test(NAME fuzz_replay_${t} COMMAND ${t}_replay ${inputs})
endforeach()
# A replay over nothing (a folder gone missing) fails.
add_test(NAME fuzz_replay_of_nothing_fails COMMAND datr_replay ${CMAKE_CURRENT_BINARY_DIR}/no-such-folder)
set_tests_properties(fuzz_replay_of_nothing_fails PROPERTIES WILL_FAIL TRUE)
