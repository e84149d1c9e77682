#pragma once
// Table records made by hand for the delivery tests (in a file of their own:
// the table records and the window layer name their rectangles differently).
struct TableRec;
struct BaseTableRec;

BaseTableRec* FakeBase();
// A table over the given bases; sourceCount 0 counts by the bases.
TableRec* FakeTable(BaseTableRec* const* bases, int count, int sourceCount = 0);
// The same, marked as a query table.
TableRec* FakeQueryTable(BaseTableRec* const* bases, int count);
void FakeTablesFree();
