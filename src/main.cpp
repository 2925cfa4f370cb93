#include "shell/application_entry.h"

int main(int argc, char** argv) { return perchlight::runPerchlight(argc, argv); }
