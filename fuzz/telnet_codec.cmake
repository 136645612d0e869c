# The network line's parsers, compiled here with the fuzzer's instrumentation.
add_library(hvx_line_parsers STATIC
  ${PROJECT_SOURCE_DIR}/serial/network/network_address.cpp
  ${PROJECT_SOURCE_DIR}/serial/port_path.cpp
  ${PROJECT_SOURCE_DIR}/serial/network/telnet_codec.cpp
)
hvx_fuzzer(fuzz_telnet_codec fuzz_telnet_codec.cpp hvx_line_parsers)
