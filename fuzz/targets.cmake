# The fuzz targets and the inputs each one replays: its regression cases,
# its saved corpus, and seed files. Shared by the fuzz project and by the
# replay tests of the main build.
set(VELMAR_FUZZ_TARGETS datr trrw_mr trrw_ir fmtid rdpt7 colours fields free wrtcmp heidelberg columns)
# Built only where the XML library is.
set(VELMAR_FUZZ_XML_TARGETS xml)

function(velmar_fuzz_inputs target fuzz_dir test_data out_var)
  set(inputs ${fuzz_dir}/regressions/${target} ${fuzz_dir}/corpus/${target} ${fuzz_dir}/seeds/${target})
  if(target MATCHES "^(datr|trrw_mr|trrw_ir|fmtid)$")
    list(APPEND inputs ${test_data} ${test_data}/itrdb)
  endif()
  if(target STREQUAL "xml" OR target STREQUAL "fmtid")
    list(APPEND inputs ${test_data}/xml)
  endif()
  if(target STREQUAL "heidelberg")
    list(APPEND inputs ${test_data}/heidelberg)
  endif()
  if(target STREQUAL "columns")
    list(APPEND inputs ${test_data}/columns ${test_data}/itrdb/noaa)
  endif()
  set(${out_var} ${inputs} PARENT_SCOPE)
endfunction()
