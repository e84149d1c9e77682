#pragma once
// The interpreter's start-up: it fills the hook tables of the layers below it
// (core, coordinate systems, tables, function library) with its own services.
void KestrelStart();
