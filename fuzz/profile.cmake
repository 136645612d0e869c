hvx_fuzzer(fuzz_profile fuzz_profile.cpp hvx_profile)
