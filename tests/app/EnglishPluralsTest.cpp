// The texts' English singular and plural forms, as tr() gives them once the
// application has its identity.
#include "app/ApplicationIdentity.h"
#include "app/EnglishPlurals.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

struct PluralCase {
    const char *source;
    int n;
    const char *shown;
};

class EnglishPluralForms : public ::testing::TestWithParam<PluralCase> {};

TEST_P(EnglishPluralForms, TakeTheSingularForExactlyOne)
{
    setApplicationIdentity();
    const PluralCase &c = GetParam();
    EXPECT_EQ(QCoreApplication::translate("Test", c.source, nullptr, c.n), QString::fromUtf8(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EnglishPluralForms,
    ::testing::Values(PluralCase{"%n picture(s)", 1, "1 picture"}, PluralCase{"%n picture(s)", 0, "0 pictures"},
                      PluralCase{"%n picture(s)", 2, "2 pictures"},
                      PluralCase{"%n picture(s) (was|were) scanned", 1, "1 picture was scanned"},
                      PluralCase{"%n picture(s) (was|were) scanned", 3, "3 pictures were scanned"},
                      PluralCase{"%n match(es)", 2, "2 matches"},
                      // A text that counts nothing keeps its parentheses.
                      PluralCase{"and more (see the details)", -1, "and more (see the details)"}));

} // namespace
