#pragma once
// A small container of embedded objects: a document window that inserts
// objects of a registered class, shows their pictures, activates them in
// place, and saves and opens compound documents that hold them. The whole
// program is its main.
//   embedhost [DOCUMENT] [--insert PROGID]...
int EmbedContainerMain(int argc, char** argv);
