// A small container of embedded objects: inserts an object of a registered
// class into a compound document, activates it in place, saves the document
// and opens it again (docs/embedding.md).
//   embedhost DOCUMENT [--insert PROGID]...  (each --insert inserts one object)
#include "platform/embed/embedcontainer.h"

int main(int argc, char** argv) {
    return EmbedContainerMain(argc, argv);
}
