// The test program takes the two executables as arguments (CTest passes
// their build paths) and hands them on through the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        for (const char* name : {"HVX5170CTL", "HVX5170_SIM"}) {
            const std::string prefix = std::string("--") + name + "=";
            if (arg.substr(0, prefix.size()) == prefix) {
                setenv(name, argv[i] + prefix.size(), 1);
            }
        }
    }
    return RUN_ALL_TESTS();
}
