#pragma once
// Statements that make and change single map objects: Create Point ... Create
// Collection, Alter Object, Set Style and Set Node.
#include "core/types.h"
#include "geometry/rect.h"
#include "kestrel/lexer.h"

struct MapObject;

// The Create dispatcher's handler of the twelve object words; the cursor is on
// the object word.
Flag16 CreateObjectStmt(KeywordId kindKeyword);
// "Alter": Alter Object here; the other Alter statements are not in this build.
Flag16 AlterStatement();
// Entered on the variable after "Alter Object".
Flag16 AlterObjectStmt();
// Entered on "style" / "node" (the Set dispatcher consumed "set").
Flag16 SetStyleStmt();
Flag16 SetNodeStmt();

// Side 1 minimum x, 2 minimum y, 3 maximum x, 4 maximum y. A value that would
// pass the opposite side takes it along, keeping the width or height.
void SetObjectRectSide(double value, DRect* rect, int side);
// Sets the start (which 1) or end (2) angle of an arc, in degrees.
void SetArcAngle(MapObject* arc, int which, double degrees);
