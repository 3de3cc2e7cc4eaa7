# Replay programs of the fuzz targets for the main build: each runs its
# target over the saved inputs, so every finding stays a regression test.
# Include from the top CMakeLists.txt after the libraries are defined.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
set(replayed ${VELMAR_FUZZ_TARGETS})
if(VELMAR_XML)
  list(APPEND replayed ${VELMAR_FUZZ_XML_TARGETS})
endif()
foreach(t ${replayed})
  add_executable(${t}_replay ${CMAKE_CURRENT_LIST_DIR}/${t}_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  target_link_libraries(${t}_replay PRIVATE velmar_selection)
  target_compile_features(${t}_replay PRIVATE cxx_std_20)
  velmar_fuzz_inputs(${t} ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../tests/data inputs)
  add_test(NAME fuzz_replay_${t} COMMAND ${t}_replay ${inputs})
endforeach()
# What the three readers read from their corpora, against committed baselines.
foreach(t datr trrw_mr trrw_ir)
  add_test(NAME fuzz_digests_${t}
           COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:${t}_replay> -DCORPUS=${CMAKE_CURRENT_LIST_DIR}/corpus/${t}
                   -DBASELINE=${CMAKE_CURRENT_LIST_DIR}/baselines/${t}.txt -P ${CMAKE_CURRENT_LIST_DIR}/compare_digests.cmake)
  add_custom_target(fuzz_baseline_${t}
                    COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:${t}_replay> -DCORPUS=${CMAKE_CURRENT_LIST_DIR}/corpus/${t}
                            -DBASELINE=${CMAKE_CURRENT_LIST_DIR}/baselines/${t}.txt -DREGENERATE=ON
                            -P ${CMAKE_CURRENT_LIST_DIR}/compare_digests.cmake
                    DEPENDS ${t}_replay)
endforeach()
add_custom_target(fuzz_baselines DEPENDS fuzz_baseline_datr fuzz_baseline_trrw_mr fuzz_baseline_trrw_ir)
# A replay over nothing (a folder gone missing) fails.
add_test(NAME fuzz_replay_of_nothing_fails COMMAND datr_replay ${CMAKE_CURRENT_BINARY_DIR}/no-such-folder)
set_tests_properties(fuzz_replay_of_nothing_fails PROPERTIES WILL_FAIL TRUE)
