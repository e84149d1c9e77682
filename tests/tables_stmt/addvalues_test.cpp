// Add Column ... Values through the program: a table that cannot take a new
// column says so, and the column it did not get is named after it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/progrun.h"

namespace {

TEST(AddColumnValues, ATableThatCannotTakeTheColumnNamesItAfterItsOwnRefusal) {
    RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                    "Create Table Ports (Id Integer) File \"ports.tab\"\n"
                                    "Create Table Calls (PortId Integer) File \"calls.tab\"\n"
                                    "Insert Into Ports (Id) Values (1)\n"
                                    "Insert Into Calls (PortId) Values (1)\n"
                                    "Select * From Ports, Calls Where Ports.Id = Calls.PortId Into Both\n"
                                    "Add Column Both (Rank Integer) Values 7\n"
                                    "Print \"not reached\"\n",
                                {}, "values.kws");
    EXPECT_NE(r.exitCode, 0) << r.Describe();
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.Describe();
    const std::size_t refusal = r.err.find("Table Both cannot be changed.");
    const std::size_t named = r.err.find("Column Rank could not be added.");
    EXPECT_NE(refusal, std::string::npos) << r.Describe();
    ASSERT_NE(named, std::string::npos) << r.Describe();
    EXPECT_LT(refusal, named) << r.Describe();
    EXPECT_NE(r.err.find("values.kws:9"), std::string::npos) << r.Describe();

    // A table of its own takes the values, row by row.
    RunResult ok = RunStatements(std::string(kWorkspaceHeader) +
                                     "Create Table Ports (Id Integer) File \"ports.tab\"\n"
                                     "Insert Into Ports (Id) Values (1)\n"
                                     "Insert Into Ports (Id) Values (2)\n"
                                     "Add Column Ports (Rank Integer) Values 7, 9\n"
                                     "Fetch Rec 2 From Ports\n"
                                     "Print Ports.Id & \" \" & Ports.Rank\n",
                                 {}, "ok.kws");
    ASSERT_TRUE(ok.Succeeded()) << ok.Describe();
    EXPECT_EQ(ok.out, "2 9\n");
}

}  // namespace
