// SPDX-License-Identifier: MIT
// tools/configure.sh, which make runs before every build: the arguments given are the ones in
// effect, and a configure that failed does not stand in the way of the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct configure_step {
    std::vector<std::string> arguments;
    bool succeeds;
    const char* werror;  // HOSTDISK_WERROR in the cache afterwards
};

std::string cached_werror(const std::string& build) {
    std::string cache = test::read_file(build + "/CMakeCache.txt");
    std::size_t at = cache.find("HOSTDISK_WERROR:BOOL=");
    return at == std::string::npos ? "" : cache.substr(at + 21, cache.find('\n', at) - at - 21);
}

TEST(Configure, FlagsTakeEffectAndAFailedConfigureIsRepaired) {
    std::string build = test::make_temp_dir() + "/build";
    const std::vector<configure_step> steps = {
        {{"-DHOSTDISK_TESTS=OFF"}, true, "OFF"},
        {{"-DHOSTDISK_TESTS=OFF", "-DHOSTDISK_WERROR=ON"}, true, "ON"},  // new flags
        {{"-DHOSTDISK_TESTS=OFF"}, true, "OFF"},                         // and dropped again
        {{"-DHOSTDISK_TESTS=OFF", "-DCMAKE_CXX_COMPILER=/nonexistent/c++"}, false, nullptr},
        {{"-DHOSTDISK_TESTS=OFF"}, true, "OFF"},  // after the failure
    };
    for (const configure_step& step : steps) {
        std::vector<std::string> argv = {"/bin/sh", test::source_dir + "/tools/configure.sh",
                                         build};
        argv.insert(argv.end(), step.arguments.begin(), step.arguments.end());
        test::run_result r = test::run_program(argv, {}, "", test::source_dir);
        SCOPED_TRACE(step.arguments.back());
        EXPECT_EQ(r.exit_code == 0, step.succeeds) << r.out << r.err;
        if (step.werror != nullptr) {
            EXPECT_EQ(cached_werror(build), step.werror);
        }
    }
    // Configured and unchanged: nothing is done.
    test::run_result again = test::run_program(
        {"/bin/sh", test::source_dir + "/tools/configure.sh", build, "-DHOSTDISK_TESTS=OFF"}, {},
        "", test::source_dir);
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.out, "");
}

}  // namespace
