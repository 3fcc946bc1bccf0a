# Fails unless the shared library LIBRARY exports every function in SYMBOLS
# (a list), as `NM -D --defined-only` lists them.
#   cmake -DNM=nm -DLIBRARY=libx.so "-DSYMBOLS=a;b" -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed: ${err}")
endif()
set(missing)
foreach(symbol ${SYMBOLS})
  if(NOT out MATCHES "[0-9a-fA-F]+ T ${symbol}\n")
    list(APPEND missing ${symbol})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${LIBRARY} does not export ${missing}")
endif()
list(LENGTH SYMBOLS n)
message(STATUS "${LIBRARY} exports the ${n} JNI functions the host calls")
