#pragma once

namespace perchlight {

// Everything main() does: the headless modes first, then the app's event loop.
int runPerchlight(int argc, char** argv);

}  // namespace perchlight
