// SPDX-License-Identifier: MIT
// What make install and the package put where: the man pages name the documentation and
// completion directories of the prefix they are installed under, and the completions go where
// bash and zsh look for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_support.h"
#include "support/test_support.h"

namespace {

// Installs one finished build three times, each into a fresh staging directory under another
// prefix, then checks that the expected files exist there and that the unpacked man pages spell
// out that prefix. The build directory is the same each time, so the pages must follow the prefix
// given at install time. A missing gzip skips the test, and a failed install or unpacking ends it
// before the remaining prefixes.
TEST(Install, ThePathsInTheManPagesAreThoseOfThePrefix) {
    std::string gzip = test::find_program("gzip");
    if (gzip.empty()) GTEST_SKIP() << "gzip is not installed: skipped";
    struct {
        std::string prefix, zsh_dir;
    } cases[] = {
        {"/usr/local", "share/zsh/site-functions"},  // make install
        {"/usr", "share/zsh/vendor-completions"},    // the package
        {"/opt/hd", "share/zsh/site-functions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::string stage = test::make_temp_dir();
        // DESTDIR goes in front of the prefix on disk without becoming part of it: for /opt/hd the
        // files land in stage + "/opt/hd", while the pages must still say /opt/hd.
        test::run_result installed = test::run_program(
            {HOSTDISK_CMAKE, "--install", HOSTDISK_BUILD_DIR, "--prefix", c.prefix},
            {{"DESTDIR", stage}});
        ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
        std::string root = stage + c.prefix;
        for (const std::string& file : std::vector<std::string>{
                 "/share/doc/hostdisk/README.md", "/share/bash-completion/completions/hostdisk",
                 "/share/bash-completion/completions/hostdisk-image",
                 "/" + c.zsh_dir + "/_hostdisk", "/" + c.zsh_dir + "/_hostdisk-image",
                 "/share/hostdisk/ibm-diskettes.cfg", "/share/hostdisk/ibm-1-128.textpb",
                 "/share/hostdisk/ibm-2-256.textpb", "/share/hostdisk/ibm-2d-1024.textpb"})
            EXPECT_TRUE(test::file_exists(root + file)) << file;

        std::string roff_prefix;
        for (char ch : c.prefix) roff_prefix += ch == '-' ? "\\-" : std::string(1, ch);
        for (std::string page : {"hostdisk.1", "hostdisk-image.1"}) {
            test::run_result text =
                test::run_program({gzip, "-dc", root + "/share/man/man1/" + page + ".gz"});
            ASSERT_EQ(text.exit_code, 0) << page;
            EXPECT_NE(text.out.find(".IR " + roff_prefix + "/share/doc/hostdisk/ ."),
                      std::string::npos)
                << page << ": the README";
            EXPECT_NE(text.out.find(roff_prefix + "/share/bash\\-completion/completions/"),
                      std::string::npos)
                << page;
            std::string zsh_dir = c.zsh_dir;
            std::string roff_zsh;
            // The pages write a hyphen as \-, so share/zsh/site-functions is searched for as
            // share/zsh/site\-functions.
            for (char ch : zsh_dir) roff_zsh += ch == '-' ? "\\-" : std::string(1, ch);
            EXPECT_NE(text.out.find(roff_prefix + "/" + roff_zsh + "/_hostdisk"), std::string::npos)
                << page;
            // Under /usr the text /usr/share/ is correct; under the others it would belong to a
            // different prefix. /usr/local/share/ does not contain it, so that case gives no false
            // hit.
            if (c.prefix != "/usr") {
                EXPECT_EQ(text.out.find("/usr/share/"), std::string::npos) << page;
            }
        }
    }
}

}  // namespace
