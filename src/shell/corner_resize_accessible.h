#pragma once

namespace perchlight {

// Makes every resize grip a slider for assistive technology: "Corner size"
// from 48 to the grip's width, valued with the side of the visible square,
// stepped and pressed as the keys do. Call before the first grip is made.
void installCornerResizeAccessible();

}  // namespace perchlight
