// Program entry.
#include "shell/editor.h"

int main(int argc, char** argv) { RunEditor(argc, argv); }
