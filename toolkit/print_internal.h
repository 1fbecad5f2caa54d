#pragma once
// The print job's drawing target, for draw.cpp.

class QPainter;

namespace quillon::tk {
struct DrawState;
QPainter* print_painter();
int print_dpi();
DrawState& print_draw_state();
}  // namespace quillon::tk
