// Stored expressions carry their own operations: the engine's column
// references read their column without the interpreter, a block made by
// another layer is read through the operations and context its head names, a
// copy keeps them, and the code alone decides equality and plain references.
#include "tables/storedexpr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "tables/exprcode.h"
#include "tests/support/tablefactory.h"
#include "values/value.h"

namespace {

struct StoredExprTable : ::testing::Test {
    void SetUp() override {
        const char* names[] = {"Townname", "Pop"};
        const int types[] = {kValString, kValInteger};
        const int widths[] = {20, 0};
        table = MinTableOpen("Towns", 2, names, types, widths);
        ASSERT_NE(table, nullptr);
        base = MinTableBase(table);
        std::strcpy(static_cast<char*>(MinTableCell(table, 0)->ptr), "Alder");
        MinTableCell(table, 1)->lng = 4200;
    }
    void TearDown() override { MinTableClose(table); }
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
};

TEST_F(StoredExprTable, TheEnginesColumnReferenceReadsItsColumn) {
    MemHandle name = nullptr, pop = nullptr;
    ASSERT_TRUE(StoredExprColumn(base, 0, &name));
    ASSERT_TRUE(StoredExprColumn(base, 1, &pop));
    ValueCell v{};
    ASSERT_TRUE(StoredExprEvaluate(name, &v));
    ASSERT_EQ(v.type, kValString);
    EXPECT_STREQ(ValueText(&v), "Alder");
    FreeValue(&v);
    ASSERT_TRUE(StoredExprEvaluate(pop, &v));
    EXPECT_EQ(v.type, kValInteger);
    EXPECT_EQ(v.lng, 4200);
    int type = 0, width = 0;
    char text[32];
    ASSERT_TRUE(StoredExprToText(name, &type, &width, text, sizeof text));
    EXPECT_STREQ(text, "Townname");
    EXPECT_EQ(type, kValString);
    EXPECT_EQ(width, 20);
    // A buffer too small for the name gets as much of it as fits, and "...".
    char small[6];
    ASSERT_TRUE(StoredExprToText(name, nullptr, nullptr, small, sizeof small));
    EXPECT_STREQ(small, "To...");
    ASSERT_TRUE(StoredExprToText(pop, &type, &width, small, sizeof small));
    EXPECT_STREQ(small, "Pop");
    EXPECT_EQ(type, kValInteger);
    EXPECT_TRUE(StoredExprRefersToTable(name, base));
    EXPECT_FALSE(StoredExprRefersToTable(name, nullptr));
    BaseTableRec* b = nullptr;
    int column = -1;
    ASSERT_TRUE(StoredExprColumnRef(pop, &b, &column));
    EXPECT_EQ(b, base);
    EXPECT_EQ(column, 1);
    EXPECT_FALSE(StoredExprEqual(name, pop));
    FreeHandle(&name);
    FreeHandle(&pop);
}

// Another layer's block: its head names operations that get their context back.
struct Answers {
    int evaluated = 0;
    std::int32_t value = 0;
};
const StoredExprOps kAnswerOps = {
    .context = nullptr,
    .evaluate = [](void* context, MemHandle, ValueCell* result) -> Flag16 {
        auto* a = static_cast<Answers*>(context);
        ++a->evaluated;
        std::memset(result, 0, sizeof *result);
        result->type = kValInteger;
        result->lng = a->value;
        return 1;
    },
};

TEST_F(StoredExprTable, ABlockIsReadThroughTheOperationsItCarries) {
    Answers answers;
    answers.value = 17;
    StoredExprOps ops = kAnswerOps;
    ops.context = &answers;
    MemHandle code = nullptr;
    std::uint8_t* bytes = nullptr;
    ASSERT_TRUE(StoredExprAlloc(kCodeColumnRefSize, &ops, &code, &bytes));
    ASSERT_EQ(bytes, StoredExprBytes(code));
    EXPECT_GE(StoredExprSize(code), static_cast<std::uint32_t>(kCodeColumnRefSize));
    // The same code bytes as the engine's reference to column 1.
    MemHandle engine = nullptr;
    ASSERT_TRUE(StoredExprColumn(base, 1, &engine));
    std::memcpy(bytes, StoredExprBytes(engine), kCodeColumnRefSize);
    EXPECT_TRUE(StoredExprEqual(code, engine));
    MemHandle copy = nullptr;
    ASSERT_TRUE(StoredExprCopy(code, &copy));
    ValueCell v{};
    ASSERT_TRUE(StoredExprEvaluate(copy, &v));
    EXPECT_EQ(v.lng, 17);
    EXPECT_EQ(answers.evaluated, 1);
    // What the operations lack it cannot do.
    int type = 5;
    char text[8] = "x";
    EXPECT_FALSE(StoredExprToText(copy, &type, nullptr, text, sizeof text));
    EXPECT_EQ(type, 0);
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(StoredExprRefersToTable(copy, base));
    // No expression evaluates to nothing.
    EXPECT_FALSE(StoredExprEvaluate(nullptr, &v));
    EXPECT_TRUE(StoredExprEqual(nullptr, nullptr));
    EXPECT_FALSE(StoredExprEqual(code, nullptr));
    FreeHandle(&copy);
    FreeHandle(&code);
    FreeHandle(&engine);
}

}  // namespace
