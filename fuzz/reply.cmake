hvx_fuzzer(fuzz_reply fuzz_reply.cpp hvx_protocol)
