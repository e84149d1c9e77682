#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "kestrel_test_util.h"
#include "tables/metadata.h"
#include "tests/support/testsupport.h"

namespace {

// Runs a definition file's text the way opening a table runs it.
Flag16 RunDefinition(const std::string& name, const std::string& text, TableDefinitionContext* ctx) {
    std::string path = OrvTestTempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    std::memset(ctx, 0, sizeof *ctx);
    ctx->active = 1;
    ctx->file = FileNewHandleChecked(path.c_str(), 0);
    if (!ctx->file) return 0;
    int mode = ErrGetDisplayMode();
    ErrSetDisplayMode(2);  // keep the reports for the test to read
    Flag16 ok = RunFileByHeader(nullptr, 0, ctx, 0);
    ErrSetDisplayMode(mode);
    FileClose(ctx->file);
    FileRelease(ctx->file);
    return ok;
}

const char* kHeader = "!table\n!version 300\n!charset WindowsLatin1\n\n";

TEST(MetadataStatements, SectionOfADefinitionFileIsReadAndEndsTheFile) {
    PrintCapture cap;
    TableDefinitionContext ctx;
    std::string text = std::string(kHeader) +
                       "begin_metadata\n\"\\IsReadOnly\" = \"FALSE\"\n\"\\Author\" = \"me\"\nend_metadata\n"
                       "Print \"never\"\n";
    ErrClear();
    EXPECT_EQ(RunDefinition("meta.tab", text, &ctx), 1) << OrvTestQueuedIds();
    auto* tree = static_cast<TableMetadataTree*>(ctx.metadataTree);
    ASSERT_NE(tree, nullptr);
    char value[64];
    EXPECT_GT(MetadataGet(tree, "\\author", value, sizeof value), 0);
    EXPECT_STREQ(value, "me");
    EXPECT_EQ(ctx.metadataWritable, 1);
    EXPECT_TRUE(PrintCapture::Lines().empty());  // nothing after the section runs
    MetadataFree(tree);
}

TEST(MetadataStatements, ReadOnlyMetadataMakesTheDefinitionReadOnly) {
    TableDefinitionContext ctx;
    std::string text = std::string(kHeader) + "begin_metadata\n\"\\Author\" = \"me\"\nend_metadata\n";
    ErrClear();
    EXPECT_EQ(RunDefinition("ro.tab", text, &ctx), 1) << OrvTestQueuedIds();
    EXPECT_EQ(ctx.metadataWritable, 0);
    MetadataFree(static_cast<TableMetadataTree*>(ctx.metadataTree));
}

TEST(MetadataStatements, DefinitionFilesRunOnlyDefinitionStatements) {
    PrintCapture cap;
    TableDefinitionContext ctx;
    std::string text = std::string(kHeader) + "Print \"injected\"\n";
    ErrClear();
    EXPECT_EQ(RunDefinition("bad.tab", text, &ctx), 0);
    EXPECT_TRUE(PrintCapture::Lines().empty());
    EXPECT_NE(OrvTestQueuedIds().find("7364"), std::string::npos);
}

TEST(MetadataStatements, WrongWordsAreReported) {
    const struct {
        const char* text;
        const char* id;
    } cases[] = {{"Metadata Window", "1997"}, {"Metadata Traverse 99 Destroy", "1995"}};
    for (const auto& c : cases) {
        ErrClear();
        ErrSetDisplayMode(2);
        EXPECT_EQ(RunStatements(c.text, 0, 0, nullptr), 0) << c.text;
        EXPECT_NE(OrvTestQueuedIds().find(c.id), std::string::npos) << c.text;
        ErrSetDisplayMode(1);
    }
}

}  // namespace
