#pragma once
// The program's side of automation: the map windows behind the automation map
// generator and the interpreter's running programs (interchange/services.h),
// and what automation answers for the frame and the interpreter.
struct InterchangeServices;
struct AutoAppRunTime;

const InterchangeServices& InterchangeProgramServices();
const AutoAppRunTime& InterchangeProgramRunTime();
// Fills (1) or empties (0) the entries automation answers in the frame's and
// the interpreter's hook tables: a program tool's click position, the OLE
// callbacks of menu items.
void InterchangeProgramHooks(int on);
