// The line diff that `keyhole check --fix --dry-run` prints.
#include <gtest/gtest.h>

#include "scenefile/LineDiff.h"

namespace keyhole {
namespace {

TEST(LineDiffTest, HunksCarryThreeLinesOfContextAndTheirLineNumbers) {
    struct Case {
        const char* before;
        const char* after;
        const char* diff;  // without the two header lines
    };
    const Case cases[] = {
        {"a\nb\n", "a\nb\n", nullptr},
        {"a\nb\nc\n", "a\nB\nc\n", "@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n"},
        {"b\n", "a\nb\n", "@@ -1,1 +1,2 @@\n+a\n b\n"},
        {"a\n", "a\nb\n", "@@ -1,1 +1,2 @@\n a\n+b\n"},
        {"a\nb\n", "b\n", "@@ -1,2 +1,1 @@\n-a\n b\n"},
        {"a\n", "", "@@ -1,1 +0,0 @@\n-a\n"},
        // Changes more than six unchanged lines apart get hunks of their own.
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n", "x\n2\n3\n4\n5\n6\n7\n8\ny\n",
         "@@ -1,4 +1,4 @@\n-1\n+x\n 2\n 3\n 4\n@@ -6,4 +6,4 @@\n 6\n 7\n 8\n-9\n+y\n"},
        {"1\n2\n3\n4\n5\n6\n7\n", "x\n2\n3\n4\n5\n6\ny\n",
         "@@ -1,7 +1,7 @@\n-1\n+x\n 2\n 3\n 4\n 5\n 6\n-7\n+y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        const std::string diff = LineDiff(c.before, c.after, "old", "new");
        if (!c.diff) {
            EXPECT_EQ(diff, "");
        } else {
            EXPECT_EQ(diff, std::string("--- old\n+++ new\n") + c.diff);
        }
    }
}

}  // namespace
}  // namespace keyhole
